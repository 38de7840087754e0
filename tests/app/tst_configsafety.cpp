// Backups, History and Compare in the main window, against the simulated base served over a
// pty in this process: what a backup holds, when one is written, what a failed one does, and
// that Restore and "Take ticked values" change only the window until Apply.

#include "../widgets/widgettesting.h"
#include "backupstore.h"
#include "btnmapwidget.h"
#include "comparedialog.h"
#include "configfile.h"
#include "configimage.h"
#include "configsafety.h"
#include "configsnapshot.h"
#include "configuratorresources.h"
#include "contextmenutesting.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "differencetable.h"
#include "effectlistmodel.h"
#include "effectsettings.h"
#include "frictiontunedialog.h"
#include "historydialog.h"
#include "imagefields.h"
#include "mainwindow.h"
#include "mappingchart.h"
#include "mappingdialog.h"
#include "modalanswerer.h"
#include "modifiedmarkers.h"
#include "simulatedbase.h"
#include "tavikcomm.h"
#include "undohistory.h"
#include "windowrig.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Each test builds its own Rig, so every test starts from a freshly built window and simulated
// base; the constructor arguments are passed through to WindowRig unchanged.
struct Rig : testsupport::WindowRig
{
    Rig()
        : WindowRig(11, 20)
    {
    }
    // Looks the ConfigSafety up among the window's children on every call; store() and the helpers
    // below dereference the result, so they rely on the window having one.
    ConfigSafety *safety() const { return window->findChild<ConfigSafety *>(); }
    BackupStore &store() const { return safety()->store(); }
    QString serial() const { return comm.serialNumber(); }
    // The tests read this list as newest first: first() is compared with the image saved just
    // before a Store or Reset, and last() is treated as the oldest file.
    QVector<BackupStore::Entry> backups() const { return store().list(serial()); }
    // Changes master_gain on the base itself and lets the window read it back.
    bool changeOnTheBase(int gain)
    {
        // Edits a copy of the base's active image and applies it on the simulated base, so the
        // change never passes through the window's Apply and never triggers a backup.
        QByteArray image = sim.model().activeImage();
        if (!ImageFields::write(image, "master_gain", gain) || !sim.model().applyImage(image))
            return false;
        // Revert makes the window read the base back; the helper succeeds only if both writes
        // worked and the value read back equals the requested gain.
        find<QPushButton>("button_revert")->click();
        return waitForConfig() && config.master_gain() == gain;
    }
};

// The image a backup file gives when imported over a record holding other values.
QByteArray imageOf(const ConfigSnapshot &snapshot)
{
    // Starts from a default DeviceConfig so the snapshot alone decides the result, which can then
    // be compared byte for byte with the simulated base's image.
    DeviceConfig config;
    snapshot.applyAllTo(config);
    return buildConfigImage(config);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // Fails on a failed open, a short write or a failed flush, so callers' QVERIFY catches a file
    // that was not fully written.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.flush();
}

// Imports a file through the window's Import button and its file dialog.
void importFile(Rig &rig, ModalAnswerer &answerer, const QString &file)
{
    // Armed before the click because the Import button opens a modal file dialog that the answerer
    // must answer while the click is still running.
    answerer.expectFileDialog(file);
    rig.find<QPushButton>("b_import")->click();
}

QStringList names(const QVector<int> &indices)
{
    QStringList list;
    // Keeps the order of the index vector, so comparisons against a literal list also check the
    // order in which the caller reports the parameters.
    for (int i : indices)
        list << QString::fromLatin1(configParameter(i).name);
    return list;
}

// Shows a panel's gain-map dialog and drags the end of the X curve's positive side down, as a
// user does; the axes stay as linked as they are.
MappingDialog *dragGainMap(Rig &rig, const char *panel)
{
    MappingDialog *dialog = rig.find<EffectSettings>(panel)->mappingDialog();
    // Returns nullptr when the dialog cannot be shown active; callers QVERIFY the result and close
    // the dialog themselves.
    if (!widgettest::showActive(dialog))
        return nullptr;
    MappingChart *chart = dialog->chartX();
    // The last positive point is moved straight down to half its height; for example, an end at
    // (100, 80) is dragged to (100, 40).
    const QPointF end = chart->positivePoints().last();
    widgettest::drag(chart->viewport(), chart->viewportPosition(end),
        chart->viewportPosition(QPointF(end.x(), end.y() * 0.5)));
    return dialog;
}

} // namespace

// Each test's backups and settings are wiped in init(), and cleanup() checks that every modal
// dialog a test expected appeared and that no other dialog did.
class TestConfigSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstConfigurationIsBackedUpOnce();
    void storeBacksUpTheBaseFirst();
    void resetAndImportBackUpFirst();
    void hundredAndFirstBackupRemovesTheOldest();
    void failedBackupAsksBeforeStore_data();
    void failedBackupAsksBeforeStore();
    void historyListsAndRestores();
    void compareTakesTickedValues();
    void compareRefusesABadFile();
    void menuOpensTheDialogs();
    void undoRedoOfEdits_data();
    void undoRedoOfEdits();
    void undoRedoOfASequence();
    void undoAfterApplyAndReceivedValues();
    void importIsNoStepAndClearsNothing();
    void modifiedMarkersAndRevert();
    void gainMapsAndFrictionAreMarkedInTheEffectsTab();

private:
    // Recreated for each test in init(), so expectations left over from one test cannot answer
    // dialogs in the next.
    std::unique_ptr<ModalAnswerer> answerer;
    // Set up once per run. initTestCase checks that the backup root lies inside it, so the
    // recursive delete in init() only touches the test home.
    testsupport::WindowTestHome home;
};

void TestConfigSafety::initTestCase()
{
    // The second check guards the recursive delete in init(): it must never reach a backup folder
    // outside the test home.
    QVERIFY(home.setUp(QStringLiteral("BrontelFFB-test")));
    QVERIFY(BackupStore::defaultRoot().startsWith(home.path()));
}

void TestConfigSafety::init()
{
    // Settings and all stored backups are removed before each test, so backup counts start from
    // zero and the first configuration always makes the first backup.
    QSettings().clear();
    QDir(BackupStore::defaultRoot()).removeRecursively();
    answerer = std::make_unique<ModalAnswerer>();
}

void TestConfigSafety::cleanup()
{
    // Lists every dialog that appeared without a matching expectation; the next check fails if an
    // expected dialog never appeared.
    QVERIFY2(answerer->unexpected().isEmpty(), qPrintable(answerer->unexpected().join("; ")));
    QCOMPARE(answerer->pending(), 0);
    answerer.reset();
}

void TestConfigSafety::firstConfigurationIsBackedUpOnce()
{
    Rig rig;
    // No backup may exist before connecting; the single one checked below comes from the first
    // configuration the window receives.
    QVERIFY(rig.backups().isEmpty());
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QVector<BackupStore::Entry> backups = rig.backups();
    QCOMPARE(backups.size(), 1);
    QCOMPARE(imageOf(backups.first().snapshot), rig.sim.model().activeImage());
    QCOMPARE(backups.first().snapshot.serialNumber, rig.serial());

    // Later configurations of the session are no new backup by themselves.
    QVERIFY(rig.changeOnTheBase(rig.config.master_gain() == 20 ? 21 : 20));
    QCOMPARE(rig.backups().size(), 1);
}

void TestConfigSafety::storeBacksUpTheBaseFirst()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // The base now holds an applied change the first backup does not have.
    rig.config.set_master_gain(rig.config.master_gain() == 60 ? 61 : 60);
    // Apply makes the base's active image differ from the first backup, so the backup made by
    // Store must be a new one.
    rig.find<QPushButton>("button_write_config")->click();
    QTRY_COMPARE(rig.sim.model().activeImage(), buildConfigImage(rig.config));
    const QByteArray before = rig.sim.model().activeImage();

    // This change stays in the window only; the newest backup must hold the applied values from
    // before the Store, not this one.
    rig.config.set_spring_lpf_hz(rig.config.spring_lpf_hz() == 77 ? 78 : 77);
    rig.find<QPushButton>("button_store_config")->click();
    QCOMPARE(rig.message(), QStringLiteral("Configuration Stored"));
    QVector<BackupStore::Entry> backups = rig.backups();
    QCOMPARE(backups.size(), 2);
    QCOMPARE(imageOf(backups.first().snapshot), before);
    QTRY_COMPARE(rig.sim.model().storedImage(), buildConfigImage(rig.config));

    // Stored again unchanged: the newest backup already holds it.
    rig.find<QPushButton>("button_store_config")->click();
    // Waits until the counter reaches the number of Store clicks so far; the backup count is read
    // only after the Store has been handled.
    QTRY_COMPARE(rig.received(9), 2);
    QCOMPARE(rig.backups().size(), 3);
    // This time the base equals the newest backup, so the count stays at three.
    rig.find<QPushButton>("button_store_config")->click();
    QTRY_COMPARE(rig.received(9), 3);
    QCOMPARE(rig.backups().size(), 3);
    QVERIFY(!rig.find<QLabel>("label_backup_failed")->isVisible());
}

void TestConfigSafety::resetAndImportBackUpFirst()
{
    QTemporaryDir dir;
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QVERIFY(rig.changeOnTheBase(rig.config.master_gain() == 44 ? 45 : 44));
    const QByteArray before = rig.sim.model().activeImage();

    // Reset asks for confirmation first; Yes lets it go ahead, and the backup must be written
    // before the reset reaches the base.
    answerer->expectMessageBox(QMessageBox::Yes);
    rig.find<QPushButton>("b_reset_config")->click();
    QTRY_COMPARE(rig.received(14), 1);
    QCOMPARE(rig.backups().size(), 2);
    // The newest backup holds the image changed through changeOnTheBase, taken before the reset.
    QCOMPARE(imageOf(rig.backups().first().snapshot), before);
    QVERIFY(rig.waitForConfig());

    // An import that is applied to the window backs up the base's (now default) values.
    const QString file = dir.filePath(QStringLiteral("in.tavconf"));
    // The file sets only master_gain, so the other window values are left as they are, and the
    // base itself is not changed by the import.
    QVERIFY(writeFile(file, R"({"config": {"master_gain": 3}})"));
    importFile(rig, *answerer, file);
    QCOMPARE(rig.message(), QStringLiteral("Configuration Imported Successfully"));
    QCOMPARE(int(rig.config.master_gain()), 3);
    QCOMPARE(rig.backups().size(), 3);
    // The backup made for the import holds the base's values after the reset, which are the
    // firmware defaults.
    QCOMPARE(imageOf(rig.backups().first().snapshot), FirmwareModel::defaultImage());
}

void TestConfigSafety::hundredAndFirstBackupRemovesTheOldest()
{
    Rig rig;
    // 99 older backups, each different; the first configuration makes the hundredth.
    BackupStore filler(rig.store().root());
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    // Writes kKeepPerBase - 1 snapshots with distinct gains, timed one second apart from thirty
    // days back, so their order by age is fixed.
    for (int i = 0; i < BackupStore::kKeepPerBase - 1; ++i) {
        DeviceConfig c;
        c.set_master_gain(uint8_t(i));
        // An empty serial files them where the rig's base goes, which the check on rig.serial()
        // below confirms.
        QVERIFY(filler.write(ConfigSnapshot::fromConfig(c), QString(), old.addSecs(i)));
    }
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QCOMPARE(rig.serial(), QString());
    QVector<BackupStore::Entry> backups = rig.backups();
    QCOMPARE(backups.size(), BackupStore::kKeepPerBase);
    // Recorded before the next backup: the current newest, the oldest and the second oldest file.
    const QString first = backups.first().path;
    const QString oldest = backups.last().path;
    const QString secondOldest = backups.at(backups.size() - 2).path;

    rig.config.set_master_gain(rig.config.master_gain() == 90 ? 91 : 90);
    // Write puts the new gain on the base, so the backup made by Store differs from the newest one
    // and pushes the count past the limit.
    rig.find<QPushButton>("button_write_config")->click();
    rig.find<QPushButton>("button_store_config")->click();
    backups = rig.backups();
    QCOMPARE(backups.size(), BackupStore::kKeepPerBase);
    // Only the oldest file is removed to stay at kKeepPerBase; the next oldest and the previous
    // newest remain.
    QVERIFY(!QFile::exists(oldest));
    QVERIFY(QFile::exists(secondOldest));
    QVERIFY(QFile::exists(first));
    QCOMPARE(imageOf(backups.first().snapshot), buildConfigImage(rig.config));
}

void TestConfigSafety::failedBackupAsksBeforeStore_data()
{
    // answer is the button pressed in the question; stores is how many Stores the base should
    // receive after that answer.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("stores");
    QTest::newRow("no") << int(QMessageBox::No) << 0;
    QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
}

void TestConfigSafety::failedBackupAsksBeforeStore()
{
    QFETCH(int, answer);
    QFETCH(int, stores);
    Rig rig;
    // A file where the base's backup folder belongs.
    QVERIFY(QDir().mkpath(rig.store().root()));
    // A plain file is placed where the folder for the empty serial would go, so every backup for
    // this base fails when the folder is created.
    const QString blocker = rig.store().folder(QString());
    QVERIFY(writeFile(blocker, "not a folder"));
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QCOMPARE(rig.serial(), QString());
    auto *failed = rig.find<QLabel>("label_backup_failed");
    // The first configuration's backup has already failed at this point, so the window shows the
    // failure label, with the reason in its tooltip.
    QVERIFY(failed->isVisible());
    QVERIFY(failed->toolTip().contains(QStringLiteral("cannot create the folder")));

    QString text;
    // The question is told apart by its object name. Its text is saved for the checks after the
    // click, and the row's button is pressed.
    answerer->expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        QCOMPARE(box->objectName(), QLatin1String(ConfigSafety::kStoreQuestionName));
        text = box->text();
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    rig.find<QPushButton>("button_store_config")->click();
    QVERIFY2(text.contains(QStringLiteral("could not be backed up before the Store"))
            && text.contains(QStringLiteral("cannot create the folder")),
        qPrintable(text));
    // Gives an unwanted Store time to arrive, so that the zero count in the "no" row means none
    // was sent.
    QTest::qWait(200);
    QCOMPARE(rig.received(9), stores);
    // A declined Store reports the backup failure and the safety's last error in the status
    // message, instead of the stored message.
    QCOMPARE(rig.message(),
        stores ? QStringLiteral("Configuration Stored")
               : QStringLiteral("Backup failed: ") + rig.safety()->lastError());
    // Neither answer may replace or change the blocking file.
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("not a folder"));
}

void TestConfigSafety::historyListsAndRestores()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // The base's image at connect time, which is the first and only backup.
    const QByteArray backedUp = rig.sim.model().activeImage();
    const int gain = rig.config.master_gain();
    const int lpf = rig.config.spring_lpf_hz();
    // The gain now differs on the base and in the window, while the spring filter differs only in
    // the window, so the backup differs from the window in both.
    QVERIFY(rig.changeOnTheBase(gain == 12 ? 13 : 12));
    rig.config.set_spring_lpf_hz(uint8_t(lpf == 50 ? 51 : 50));

    HistoryDialog dialog(&rig.store(), rig.serial(), &rig.config, rig.window.get());
    dialog.show();
    auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("history_list"));
    QCOMPARE(list->topLevelItemCount(), 1);
    // Column 2 shows how many values differ from the window: "2" here, and "same" once they match.
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("2"));
    dialog.selectBackup(0);
    auto *diff = dialog.findChild<DifferenceTable *>(QStringLiteral("history_differences"));
    QCOMPARE(names(diff->parameters()),
        (QStringList {QStringLiteral("master_gain"), QStringLiteral("spring_lpf_hz")}));

    // Return, with a backup chosen, closes the dialog; restoring takes the button itself.
    auto *restore = dialog.findChild<QPushButton *>(QStringLiteral("b_restore"));
    QVERIFY(restore->isEnabled());
    // Restore is not auto-default, so Return in the list closes the dialog through its default
    // handling without restoring anything, as the unchanged values checked below show.
    QVERIFY(!restore->autoDefault());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QVERIFY(int(rig.config.master_gain()) != gain);
    QCOMPARE(int(rig.config.spring_lpf_hz()), lpf == 50 ? 51 : 50);
    dialog.show();

    // Taken before the restore, so the comparison afterwards shows that Restore sent nothing to
    // the base.
    const int applied = rig.received(2);
    restore->click();
    QCOMPARE(int(rig.config.master_gain()), gain);
    QCOMPARE(int(rig.config.spring_lpf_hz()), lpf);
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("same"));
    QCOMPARE(diff->rowCount(), 0);
    QTest::qWait(200);
    QCOMPARE(rig.received(2), applied); // nothing sent by itself
    // The window now differs from the base, whose gain was changed, so the record counts as
    // modified until Apply.
    QVERIFY(rig.config.parametersModified());

    // Only Apply brings the base back to the backed-up image.
    rig.find<QPushButton>("button_write_config")->click();
    QTRY_COMPARE(rig.sim.model().activeImage(), backedUp);
}

void TestConfigSafety::compareTakesTickedValues()
{
    QTemporaryDir dir;
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // A file of the window's values with three of them changed.
    DeviceConfig other;
    // Copies every window value into the second record before three of them are changed.
    ConfigSnapshot::fromConfig(rig.config).applyAllTo(other);
    other.set_master_gain(uint8_t(rig.config.master_gain() == 50 ? 51 : 50));
    other.set_swap_xy(uint8_t(!rig.config.swap_xy()));
    other.set_config_name(DeviceName::fromString(QStringLiteral("Other")));
    const QString file = dir.filePath(QStringLiteral("other.tavconf"));
    QVERIFY(exportConfig(other, file));

    CompareDialog dialog(&rig.store(), rig.serial(), &rig.config, rig.window.get());
    dialog.show();
    QVERIFY(dialog.compareWithFile(file));
    DifferenceTable *table = dialog.table();
    // Listed in an order that differs from the order of the edits, so the table's order does not
    // follow the order in which the file's values were set.
    QCOMPARE(names(table->parameters()),
        (QStringList {QStringLiteral("swap_xy"), QStringLiteral("master_gain"),
            QStringLiteral("config_name")}));
    // Column 2 shows the file's value in display form: on/off for a switch, a percent for the
    // gain, and a quoted name.
    QCOMPARE(
        table->item(0, 2)->text(), other.swap_xy() ? QStringLiteral("on") : QStringLiteral("off"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("%1%").arg(other.master_gain()));
    QCOMPARE(table->item(2, 2)->text(), QStringLiteral("\"Other\""));

    auto *take = dialog.findChild<QPushButton *>(QStringLiteral("b_take_ticked"));
    QVERIFY(!take->isEnabled()); // nothing ticked at first
    // Two of the three are ticked. master_gain stays unticked and must survive the take.
    table->item(0, 0)->setCheckState(Qt::Checked);
    table->item(2, 0)->setCheckState(Qt::Checked);
    QVERIFY(take->isEnabled());
    // Return closes the dialog and takes nothing.
    {
        // Snapshot used to show that the Return below changes none of the window's values.
        const ConfigSnapshot unchanged = ConfigSnapshot::fromConfig(rig.config);
        QVERIFY(!take->autoDefault());
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QVERIFY(configDifferences(unchanged, ConfigSnapshot::fromConfig(rig.config)).isEmpty());
        dialog.show();
    }
    const ConfigSnapshot before = ConfigSnapshot::fromConfig(rig.config);
    const int applied = rig.received(2);
    // Only the ticked rows reach the window; they leave the table and the unticked row remains.
    // Nothing goes to the base.
    take->click();
    QCOMPARE(names(configDifferences(before, ConfigSnapshot::fromConfig(rig.config))),
        (QStringList {QStringLiteral("swap_xy"), QStringLiteral("config_name")}));
    QCOMPARE(rig.config.swap_xy(), other.swap_xy());
    QCOMPARE(rig.config.config_name().toString(), QStringLiteral("Other"));
    QCOMPARE(names(table->parameters()), QStringList(QStringLiteral("master_gain")));
    QTest::qWait(200);
    QCOMPARE(rig.received(2), applied);

    // The first backup is the base's image: the window now differs from it in those two.
    QCOMPARE(dialog.backupCount(), 1);
    // The backup holds the base's values from connect time, so the window now differs from it in
    // just the two values taken.
    QVERIFY(dialog.compareWithBackup(0));
    QCOMPARE(names(table->parameters()),
        (QStringList {QStringLiteral("swap_xy"), QStringLiteral("config_name")}));
}

void TestConfigSafety::compareRefusesABadFile()
{
    QTemporaryDir dir;
    Rig rig;
    // No connection is needed; the dialog only reads the file and the window's record.
    CompareDialog dialog(&rig.store(), rig.serial(), &rig.config, rig.window.get());
    const QString file = dir.filePath(QStringLiteral("bad.tavconf"));
    // A string where a number belongs; the comparison must fail and name the offending key in its
    // error.
    QVERIFY(writeFile(file, R"({"config": {"master_gain": "loud"}})"));
    const ConfigSnapshot before = ConfigSnapshot::fromConfig(rig.config);
    QVERIFY(!dialog.compareWithFile(file));
    QVERIFY(dialog.error().contains(QStringLiteral("\"master_gain\"")));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("label_compare_source"))
                ->text()
                .startsWith(QStringLiteral("Cannot compare")));
    QCOMPARE(dialog.table()->rowCount(), 0);
    // A file that does not exist is refused in the same way, and neither failure changes the
    // window's record.
    QVERIFY(!dialog.compareWithFile(dir.filePath(QStringLiteral("missing.tavconf"))));
    QVERIFY(ConfigSnapshot::fromConfig(rig.config) == before);
}

void TestConfigSafety::menuOpensTheDialogs()
{
    Rig rig;
    QStringList titles;
    // Two expectations are queued, one per action. Each records the title and rejects, so
    // trigger() returns and the next action can run.
    for (int i = 0; i < 2; ++i)
        answerer->expect([&](QDialog *dialog) {
            titles << dialog->windowTitle();
            dialog->reject();
        });
    auto *history = rig.window->findChild<QAction *>(QStringLiteral("action_history"));
    auto *compare = rig.window->findChild<QAction *>(QStringLiteral("action_compare"));
    QVERIFY(history && compare);
    QCOMPARE(history->text(), QStringLiteral("History…"));
    QCOMPARE(compare->text(), QStringLiteral("Compare…"));
    history->trigger();
    compare->trigger();
    QCOMPARE(titles,
        (QStringList {
            QStringLiteral("Configuration History"), QStringLiteral("Compare Configuration")}));
}

namespace {

// A press that is no edit: ends the motion of the previous edit, as a user's next click does.
void pressElsewhere(Rig &rig)
{
    // The firmware label takes no edit, so a click on it only separates two edits, which then
    // become two undo steps.
    QTest::mouseClick(rig.find<QWidget>("label_fw_version"), Qt::LeftButton);
}

// Two edits a click apart (master_gain, then spring_lpf_hz): two undo steps.
struct TwoEdits
{
    // gain and lpf hold the values before the edits; editedGain and editedLpf are filled in
    // afterwards.
    int gain;
    int lpf;
    int editedGain;
    int editedLpf;
};

TwoEdits editTwoValues(Rig &rig)
{
    // The edited fields start at zero and are set once both edits are made.
    TwoEdits e {rig.config.master_gain(), rig.config.spring_lpf_hz(), 0, 0};
    pressElsewhere(rig);
    rig.config.set_master_gain(uint8_t(e.gain == 30 ? 31 : 30));
    pressElsewhere(rig);
    rig.config.set_spring_lpf_hz(uint8_t(e.lpf == 40 ? 41 : 40));
    e.editedGain = rig.config.master_gain();
    e.editedLpf = rig.config.spring_lpf_hz();
    return e;
}

// One edit of a kind the table names, as a user makes it (the map through the record's setter as
// its dialog does, the curve by dragging it in its dialog, the tile by typing into it).
void edit(Rig &rig, int kind)
{
    switch (kind) {
    case 0: {
        // The slider stays down through all five moves, so the whole drag must become one undo
        // step. For example, a start of 10 passes 17, 24, 31, 38 and 45, and the values wrap at
        // 100.
        auto *slider = rig.find<QSlider>("slider_master_gain");
        const int start = slider->value();
        slider->setSliderDown(true);
        for (int step = 1; step <= 5; ++step)
            slider->setValue((start + step * 7) % 100);
        slider->setSliderDown(false);
        break;
    }
    case 1:
        QTest::mouseClick(rig.find<QCheckBox>("cb_hats_btn_1"), Qt::LeftButton);
        break;
    case 2: {
        auto *combo = rig.find<QComboBox>("cb_pot1");
        // Moves three entries on and wraps at the end; with five entries, index 3 becomes 1.
        combo->setCurrentIndex((combo->currentIndex() + 3) % combo->count());
        break;
    }
    case 3: {
        MappingDialog *dialog = dragGainMap(rig, "effect_damper");
        // QVERIFY inside a void helper only returns from edit() on failure. The test still fails,
        // and the later value checks report it too.
        QVERIFY(dialog);
        dialog->close();
        break;
    }
    case 4: {
        ButtonMapping map = rig.config.button_mapping();
        // Toggles entry 5 between 9 and 10, so the map always changes.
        map.map[5] = uint8_t(map.map[5] == 9 ? 10 : 9);
        rig.config.set_button_mapping(map);
        break;
    }
    case 5: {
        // Switches to the mapping tab first so the tile can take the typed keys.
        rig.find<QTabWidget>("tabWidget")->setCurrentWidget(rig.find<QWidget>("tab_mapping"));
        auto *field = rig.find<BtnMapWidget>("btn_map_7")
                          ->findChild<QLineEdit *>(QStringLiteral("line_btnid"));
        // Types whichever of 21 and 22 the field does not already show, so the tile's value
        // changes; selectAll makes the keys replace the old text.
        const QString typed
            = field->text() == QStringLiteral("21") ? QStringLiteral("22") : QStringLiteral("21");
        field->selectAll();
        QTest::keyClicks(field, typed);
        break;
    }
    }
}

// What an edit of each kind changes; the linked axes take a dragged curve both.
QStringList editedParameters(int kind)
{
    // Indexed by the case numbers of edit(), so the two must stay in the same order. Row 3 lists
    // both axes because the drag moves both linked curves.
    static const QStringList kParameters[]
        = {{"master_gain"}, {"hats_as_buttons_1"}, {"pot_1_func"},
            {"damper_mapping", "damper_mapping_y"}, {"button_mapping"}, {"button_mapping"}};
    return kParameters[kind];
}

QVector<QByteArray> valuesOf(const DeviceConfig &config, const QStringList &parameters)
{
    // findConfigParameter is dereferenced without a check, so each name passed in must be a known
    // parameter.
    const ConfigSnapshot snapshot = ConfigSnapshot::fromConfig(config);
    QVector<QByteArray> values;
    for (const QString &name : parameters)
        values << snapshot.json(findConfigParameter(name)->index);
    return values;
}

} // namespace

void TestConfigSafety::undoRedoOfEdits_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("slider, dragged in one motion") << 0;
    QTest::newRow("check box") << 1;
    QTest::newRow("combo") << 2;
    QTest::newRow("curve, dragged with the axes linked") << 3;
    QTest::newRow("button map") << 4;
    QTest::newRow("button map tile, typed") << 5;
}

void TestConfigSafety::undoRedoOfEdits()
{
    QFETCH(int, kind);
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // Undo steps are taken straight from the stack that ConfigSafety's undo history holds.
    QUndoStack *stack = rig.safety()->undoHistory()->stack();
    const QStringList parameters = editedParameters(kind);
    const QVector<QByteArray> before = valuesOf(rig.config, parameters);
    // Receiving the base's configuration must not create an undo step.
    QCOMPARE(stack->count(), 0); // the base's values are no step

    // A click before the edit ends any earlier motion, so the edit forms a step of its own.
    pressElsewhere(rig);
    edit(rig, kind);
    const QVector<QByteArray> after = valuesOf(rig.config, parameters);
    // Each parameter of the kind must really have changed; the failure message names the one that
    // did not.
    for (int i = 0; i < parameters.size(); ++i)
        QVERIFY2(after.at(i) != before.at(i), qPrintable(parameters.at(i)));
    QCOMPARE(stack->count(), 1);
    const ConfigSnapshot edited = ConfigSnapshot::fromConfig(rig.config);

    stack->undo();
    QCOMPARE(valuesOf(rig.config, parameters), before);
    // Undo must change exactly the kind's parameters, reported in the same order as
    // editedParameters lists them.
    QCOMPARE(names(configDifferences(edited, ConfigSnapshot::fromConfig(rig.config))), parameters);
    // After undo the slider must show the restored gain, not only the record.
    if (kind == 0)
        QCOMPARE(QByteArray::number(rig.find<QSlider>("slider_master_gain")->value()), before[0]);
    // The open gain-map charts must follow the record back on both axes.
    if (kind == 3) {
        MappingDialog *dialog = rig.find<EffectSettings>("effect_damper")->mappingDialog();
        QVERIFY(dialog->chartX()->mapping() == rig.config.damper_mapping());
        QVERIFY(dialog->chartY()->mapping() == rig.config.damper_mapping_y());
    }
    stack->redo();
    QCOMPARE(valuesOf(rig.config, parameters), after);
    QVERIFY(ConfigSnapshot::fromConfig(rig.config) == edited);
    // Redo leaves the single step in place; it is not pushed again.
    QCOMPARE(stack->count(), 1);

    // The shortcuts of the Edit menu.
    auto *undo = rig.window->findChild<QAction *>(QStringLiteral("action_undo"));
    auto *redo = rig.window->findChild<QAction *>(QStringLiteral("action_redo"));
    QCOMPARE(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(redo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    undo->trigger();
    QCOMPARE(valuesOf(rig.config, parameters), before);
    redo->trigger();
    QCOMPARE(valuesOf(rig.config, parameters), after);
}

void TestConfigSafety::undoRedoOfASequence()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QUndoStack *stack = rig.safety()->undoHistory()->stack();
    // Every kind in turn, each a click apart: one step each, undone in reverse order.
    QVector<ConfigSnapshot> states {ConfigSnapshot::fromConfig(rig.config)};
    for (int kind = 0; kind <= 5; ++kind) {
        pressElsewhere(rig);
        edit(rig, kind);
        states << ConfigSnapshot::fromConfig(rig.config);
        // Each edit must change only its own kind's parameters, compared against the state before
        // it, and add exactly one step.
        QCOMPARE(names(configDifferences(states.at(kind), states.last())), editedParameters(kind));
        QCOMPARE(stack->count(), kind + 1);
    }
    // Undoes from the last state (index 5) down to the first (index 0), checking each intermediate
    // snapshot; redo then replays states 1 to 6.
    for (int step = states.size() - 2; step >= 0; --step) {
        stack->undo();
        QVERIFY2(ConfigSnapshot::fromConfig(rig.config) == states.at(step),
            qPrintable(QString::number(step)));
    }
    QVERIFY(!stack->canUndo());
    for (int step = 1; step < states.size(); ++step) {
        stack->redo();
        QVERIFY2(ConfigSnapshot::fromConfig(rig.config) == states.at(step),
            qPrintable(QString::number(step)));
    }
    QVERIFY(!stack->canRedo());
    // The tile shows what the record holds after every step.
    QCOMPARE(rig.find<BtnMapWidget>("btn_map_7")->physicalButton(),
        unsigned(rig.config.button_mapping().map[6]));
}

void TestConfigSafety::undoAfterApplyAndReceivedValues()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QUndoStack *stack = rig.safety()->undoHistory()->stack();
    const TwoEdits edits = editTwoValues(rig);
    const int gain = edits.gain;
    const int lpf = edits.lpf;
    // Two steps, one per edit, because of the click between them.
    QCOMPARE(stack->count(), 2);
    rig.find<QPushButton>("button_write_config")->click();
    QTRY_COMPARE(rig.sim.model().activeImage(), buildConfigImage(rig.config));
    // Taken after Apply, so the later check shows the two undos sent nothing.
    const int sent = rig.received(2);

    // Values from the base and from a restored file are no step, and clear nothing.
    QByteArray image = rig.sim.model().activeImage();
    QVERIFY(ImageFields::write(image, "periodic_lpf_hz", 77));
    QVERIFY(rig.sim.model().applyImage(image));
    rig.find<QPushButton>("button_revert")->click();
    QVERIFY(rig.waitForConfig());
    QCOMPARE(int(rig.config.periodic_lpf_hz()), 77);
    QCOMPARE(stack->count(), 2);
    QVERIFY(stack->canUndo());

    stack->undo();
    QCOMPARE(int(rig.config.spring_lpf_hz()), lpf);
    // Undoing the filter edit leaves the value received from the base alone.
    QCOMPARE(int(rig.config.periodic_lpf_hz()), 77);
    stack->undo();
    QCOMPARE(int(rig.config.master_gain()), gain);
    QVERIFY(!stack->canUndo());
    QTest::qWait(200);
    QCOMPARE(rig.received(2), sent); // undo sends nothing
    // The window is now back to the values from before the edits while the base holds the applied
    // ones, so exactly those two parameters are reported as modified.
    rig.safety()->markers()->refresh();
    QCOMPARE(names(rig.safety()->markers()->modifiedParameters()),
        (QStringList {QStringLiteral("master_gain"), QStringLiteral("spring_lpf_hz")}));

    // A restore is one step.
    QVERIFY(rig.changeOnTheBase(gain == 5 ? 6 : 5));
    HistoryDialog dialog(&rig.store(), rig.serial(), &rig.config, rig.window.get());
    // The restore is driven through the dialog's methods without showing it.
    dialog.selectBackup(0);
    const ConfigSnapshot beforeRestore = ConfigSnapshot::fromConfig(rig.config);
    QVERIFY(dialog.restoreSelected());
    QVERIFY(ConfigSnapshot::fromConfig(rig.config) != beforeRestore);
    // With both earlier steps undone, pushing the restore removes them from the stack, so a single
    // step remains.
    QCOMPARE(stack->count(), 1);
    stack->undo();
    QVERIFY(ConfigSnapshot::fromConfig(rig.config) == beforeRestore);
}

void TestConfigSafety::importIsNoStepAndClearsNothing()
{
    QTemporaryDir dir;
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QUndoStack *stack = rig.safety()->undoHistory()->stack();
    // Something to undo and something to redo.
    const TwoEdits edits = editTwoValues(rig);
    // One undo leaves one step to undo and one to redo: a count of 2 at index 1.
    stack->undo();
    QCOMPARE(stack->count(), 2);
    QCOMPARE(stack->index(), 1);

    // Whichever of 66 and 67 differs from the current value, so the import really changes
    // periodic_lpf_hz.
    const int imported = rig.config.periodic_lpf_hz() == 66 ? 67 : 66;
    const QString file = dir.filePath(QStringLiteral("in.tavconf"));
    QVERIFY(writeFile(
        file, QStringLiteral(R"({"config": {"periodic_lpf_hz": %1}})").arg(imported).toUtf8()));
    importFile(rig, *answerer, file);
    QCOMPARE(rig.message(), QStringLiteral("Configuration Imported Successfully"));
    QCOMPARE(int(rig.config.periodic_lpf_hz()), imported);
    // The import must neither push a step nor drop the redo step above the index.
    QCOMPARE(stack->count(), 2);
    QCOMPARE(stack->index(), 1);

    // Both steps still work, and leave the imported value alone.
    stack->redo();
    QCOMPARE(int(rig.config.spring_lpf_hz()), edits.editedLpf);
    stack->undo();
    stack->undo();
    QCOMPARE(int(rig.config.master_gain()), edits.gain);
    QCOMPARE(int(rig.config.spring_lpf_hz()), edits.lpf);
    QCOMPARE(int(rig.config.periodic_lpf_hz()), imported);
    QVERIFY(!stack->canUndo());
    stack->redo();
    QCOMPARE(int(rig.config.master_gain()), edits.editedGain);
}

void TestConfigSafety::modifiedMarkersAndRevert()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    ModifiedMarkers *markers = rig.safety()->markers();
    auto *tabs = rig.find<QTabWidget>("tabWidget");
    auto *slider = rig.find<QSlider>("slider_master_gain");
    // refresh() is called before each query here, so every marker check sees the current record.
    markers->refresh();
    QVERIFY(markers->modifiedParameters().isEmpty());
    QVERIFY(!markers->isMarked(slider));
    // Tab 1's title gains a count of its modified parameters in parentheses, and shows no count
    // when there are none.
    QCOMPARE(tabs->tabText(1), QStringLiteral("Settings"));

    const int gain = rig.config.master_gain();
    // Two changes on the Settings tab: the gain slider and the hats check box.
    slider->setValue(gain == 50 ? 51 : 50);
    rig.find<QCheckBox>("cb_hats_btn_1")->click();
    markers->refresh();
    QVERIFY(markers->isMarked(slider));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Settings (2)"));
    // Neither change belongs to the Effects tab, so its title stays without a count.
    QCOMPARE(tabs->tabText(0), QStringLiteral("Effects"));

    // The context menu of the marked control offers the base's value.
    QCOMPARE(
        contextMenuRevertingFirst(slider).value(0), QStringLiteral("Revert to the base's value"));
    QCOMPARE(int(rig.config.master_gain()), gain);
    QCOMPARE(slider->value(), gain);
    markers->refresh();
    QVERIFY(!markers->isMarked(slider));
    // Only the check box remains modified.
    QCOMPARE(tabs->tabText(1), QStringLiteral("Settings (1)"));

    // Applied: the base holds the window's values, nothing is marked.
    rig.find<QPushButton>("button_write_config")->click();
    markers->refresh();
    QVERIFY(markers->modifiedParameters().isEmpty());
    QCOMPARE(tabs->tabText(1), QStringLiteral("Settings"));
}

void TestConfigSafety::gainMapsAndFrictionAreMarkedInTheEffectsTab()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    ModifiedMarkers *markers = rig.safety()->markers();
    QUndoStack *stack = rig.safety()->undoHistory()->stack();
    auto *tabs = rig.find<QTabWidget>("tabWidget");
    // The damper panel's gain-map button and the friction panel's tune button are the controls on
    // which dialog-only parameters are marked.
    auto *gainMap = rig.find<EffectSettings>("effect_damper")
                        ->findChild<QPushButton *>(QStringLiteral("button_mapping"));
    QPushButton *tune = rig.find<EffectSettings>("effect_friction")->tuneButton();
    // The received configuration, used at the end to show that both reverts return to it exactly.
    const ConfigSnapshot base = ConfigSnapshot::fromConfig(rig.config);
    markers->refresh();
    QCOMPARE(tabs->tabText(0), QStringLiteral("Effects"));
    QVERIFY(!markers->isMarked(gainMap));

    // The linked curves dragged and the axes then separated, all in the gain-map dialog (a
    // window of its own): three parameters of the Effects tab, marked on the panel's button.
    pressElsewhere(rig);
    MappingDialog *dialog = dragGainMap(rig, "effect_damper");
    QVERIFY(dialog);
    // Separating the axes in the same dialog adds the third parameter, separate_damper_mapping.
    QTest::mouseClick(dialog->separateAxisBox(), Qt::LeftButton);
    dialog->close();
    const QStringList gainMapParameters {QStringLiteral("damper_mapping"),
        QStringLiteral("separate_damper_mapping"), QStringLiteral("damper_mapping_y")};
    markers->refresh();
    QCOMPARE(names(markers->modifiedParameters()), gainMapParameters);
    QVector<int> shownByButton = markers->modifiedParametersOf(gainMap);
    // Sorted before naming, since only the set shown by the button is checked here; after sorting
    // it must match the order modifiedParameters() gives.
    std::sort(shownByButton.begin(), shownByButton.end());
    QCOMPARE(names(shownByButton), gainMapParameters);
    QVERIFY(markers->isMarked(gainMap));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Effects (3)"));

    // A friction term, edited in its modal dialog: marked there while it is open, and on the
    // button that opens it.
    bool markedInDialog = false;
    // The tune dialog is modal, so the edit and the marker check run inside the answer. Rejecting
    // it closes the dialog.
    answerer->expect([&](QDialog *d) {
        auto *p = d->findChild<QDoubleSpinBox *>(QStringLiteral("spin_P"));
        QVERIFY(p);
        p->setValue(p->value() + 1.25);
        markers->refresh();
        markedInDialog = markers->isMarked(p);
        d->reject();
    });
    tune->click();
    QVERIFY(markedInDialog);
    // The rejected dialog still leaves the changed P term in the record, so that term counts as
    // the fourth modified parameter.
    QVERIFY(rig.config.frictionP() != base.json(findConfigParameter("frictionP")->index).toInt());
    markers->refresh(); // the dialog and its fields are gone
    QVERIFY(markers->isMarked(tune));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Effects (4)"));

    // Each button's menu reverts what it stands for, the gain map's three as one step.
    const int steps = stack->count();
    QCOMPARE(
        contextMenuRevertingFirst(gainMap).value(0), QStringLiteral("Revert to the base's value"));
    QCOMPARE(stack->count(), steps + 1);
    markers->refresh();
    QVERIFY(!markers->isMarked(gainMap));
    // Only the friction term remains modified.
    QCOMPARE(tabs->tabText(0), QStringLiteral("Effects (1)"));
    QCOMPARE(
        contextMenuRevertingFirst(tune).value(0), QStringLiteral("Revert to the base's value"));
    QVERIFY(ConfigSnapshot::fromConfig(rig.config) == base);
    markers->refresh();
    QCOMPARE(tabs->tabText(0), QStringLiteral("Effects"));
    QVERIFY(!markers->isMarked(tune));

    // Reverts are steps too: two undos bring back the friction term and then all three gain-map
    // values.
    stack->undo(); // the friction term
    stack->undo(); // the gain map's three
    // The four are listed in parameter order, not in the order in which they were edited or
    // undone.
    QCOMPARE(names(configDifferences(base, ConfigSnapshot::fromConfig(rig.config))),
        (QStringList {QStringLiteral("damper_mapping"), QStringLiteral("frictionP"),
            QStringLiteral("separate_damper_mapping"), QStringLiteral("damper_mapping_y")}));
    markers->refresh();
    QCOMPARE(tabs->tabText(0), QStringLiteral("Effects (4)"));
}

QTEST_MAIN(TestConfigSafety)
#include "tst_configsafety.moc"
