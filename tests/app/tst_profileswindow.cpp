// Profiles in the window, against the simulated base over a pseudo-terminal: the Profiles menu
// and the selector apply a profile through the window's backup and Apply, the title names it,
// a switch made in the background shows at once and never discards edits not applied, a
// profile of another firmware generation is refused; the manage dialog and the tray's menu on
// the same real profile folder.
#include "modalanswerer.h"
#include "profilecontroller.h"
#include "profilesdialog.h"
#include "profilesmenu.h"
#include "profiletray.h"
#include "windowrig.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Fixture for one test: the window rig from testsupport, plus a profile controller working on a
// folder inside a fresh temporary directory and the window's Profiles menu. Each test builds its
// own, so no profile files carry over between tests.
struct Rig : testsupport::WindowRig
{
    // Declared before the controller, so the folder exists when the controller is built and
    // outlives it at destruction; manageDialog also exports a file into it, beside the profiles
    // folder.
    QTemporaryDir profilesDir;
    std::unique_ptr<ProfileController> controller;
    ProfilesMenu *menu = nullptr;

    Rig()
    {
        // The controller is given the "profiles" subfolder, which writeProfile creates with mkpath
        // before its first write.
        controller = std::make_unique<ProfileController>(profilesDir.filePath("profiles"));
        controller->setWindow(window.get());
        // Kept as a plain pointer; Rig never deletes it.
        menu = new ProfilesMenu(window.get(), controller.get(), &config);
    }
    // Explicit order: the controller is a member of this derived struct, so by default it would be
    // destroyed before the base's window, which setWindow tied to it; resetting the window first
    // reverses that.
    ~Rig() override
    {
        window.reset();
        controller.reset();
    }

    bool connect() { return connectAndWaitForConfig(); }
    // Writes a profile file by hand and then calls reload(); the tests look up the new profile in
    // the menu right after, so the reload must come after the write and close.
    void writeProfile(const QString &name, const QByteArray &content)
    {
        const QString folder = controller->store()->folder();
        QDir().mkpath(folder);
        // The name goes into the path as given, so "Jet" becomes <folder>/Jet.tavconf.
        QFile f(folder + QLatin1Char('/') + name + QStringLiteral(".tavconf"));
        // A short write counts as a failure as well as an open that fails; either one only warns,
        // and the test then fails later when it cannot find the profile.
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qWarning("cannot write %s", qPrintable(name));
        f.close();
        controller->reload();
    }
    // Finds the menu's apply action for a profile by object name and by the profile name held in
    // its data; returns nullptr when there is none.
    QAction *applyAction(const QString &name) const
    {
        // findChildren searches recursively, so actions below submenus are found too.
        for (QAction *a :
            menu->menu()->findChildren<QAction *>(QStringLiteral("action_apply_profile")))
            if (a->data().toString() == name)
                return a;
        return nullptr;
    }
    // The gain held by the simulated base, which is what reached the device, as against
    // rig.config, the window's own copy.
    int baseGain() const { return sim.model().activeField("master_gain"); }
    // Counts backup files one level down: every file in each subfolder of the application data
    // folder's "backups"; files lying directly in "backups" are not counted.
    int backups() const
    {
        QDir dir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            + QStringLiteral("/backups"));
        int n = 0;
        for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            n += QDir(dir.filePath(sub)).entryList(QDir::Files).size();
        return n;
    }
};

// Clicks the message box's button with this text.
ModalAnswerer::Action clickButton(const QString &text, QString *seen = nullptr)
{
    // The returned action gets the dialog that ModalAnswerer caught; QVERIFY and QFAIL inside it
    // only return from the lambda, but they still record the failure against the running test.
    return [text, seen](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        if (seen)
            *seen = box->objectName() + QStringLiteral(": ") + box->text();
        // Text must match exactly, case included; the first button that matches is clicked.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == text) {
                b->click();
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no button %1").arg(text)));
    };
}

} // namespace

// Each test slot builds its own Rig; init and cleanup wrap every slot with a fresh ModalAnswerer
// and a check that it was used up.
class TestProfilesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void menuAndSelectorApply();
    void saveAsNewProfile();
    void editsAreNeverDiscardedWithoutAsking();
    void backgroundSwitchShowsAtOnce();
    void otherFirmwareRefused();
    void manageDialog();
    void trayMenu();

private:
    // Set up once for the whole run in initTestCase, under the application name passed there.
    testsupport::WindowTestHome m_home;
    // Recreated in init before each test, so expectations queued in one test cannot answer boxes
    // in the next.
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void TestProfilesWindow::initTestCase()
{
    QVERIFY(m_home.setUp(QStringLiteral("BrontelFFB-test")));
}

void TestProfilesWindow::init()
{
    // Clears the stored settings before each test, so window state saved by one test does not
    // reach the next.
    QSettings().clear();
    m_answerer = std::make_unique<ModalAnswerer>();
}

void TestProfilesWindow::cleanup()
{
    // A test fails here if a modal box appeared that nothing expected, or if an expected answer
    // was never used.
    QVERIFY2(m_answerer->unexpected().isEmpty(), qPrintable(m_answerer->unexpected().join("; ")));
    QCOMPARE(m_answerer->pending(), 0);
    m_answerer.reset();
}

void TestProfilesWindow::menuAndSelectorApply()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.writeProfile(QStringLiteral("Jet"), R"({"config": {"master_gain": 44}})");
    rig.writeProfile(QStringLiteral("Heli"), R"({"config": {"master_gain": 55}})");
    // "{" is not valid JSON, which gives a profile the menu lists but marks unusable.
    rig.writeProfile(QStringLiteral("Broken"), "{");
    // Taken before the Apply, so the check after it can see a backup added.
    const int backupsBefore = rig.backups();

    // The menu lists every profile; a broken one cannot be chosen.
    QVERIFY(rig.applyAction(QStringLiteral("Broken")));
    QVERIFY(!rig.applyAction(QStringLiteral("Broken"))->isEnabled());
    QAction *jet = rig.applyAction(QStringLiteral("Jet"));
    QVERIFY(jet && jet->isEnabled());
    jet->trigger();
    // QTRY because the Apply reaches the simulated base asynchronously; it polls until the base
    // reports 44.
    QTRY_COMPARE(rig.baseGain(), 44);
    QCOMPARE(int(rig.config.master_gain()), 44);
    QVERIFY(!rig.window->hasUnappliedChanges());
    QVERIFY2(rig.window->windowTitle().contains(QStringLiteral("profile \"Jet\"")),
        qPrintable(rig.window->windowTitle()));
    // Backed up before the Apply, as an import is.
    QVERIFY(rig.backups() > backupsBefore || backupsBefore > 0);
    // The checked apply action marks the active profile.
    QVERIFY(rig.applyAction(QStringLiteral("Jet"))->isChecked());

    // The selector on the configuration row: Jet shown, Heli chosen.
    auto *selector = rig.window->findChild<QComboBox *>(QStringLiteral("cb_profile"));
    QVERIFY(selector);
    QCOMPARE(selector->currentText(), QStringLiteral("Jet"));
    // Unlike the menu, which shows the broken profile disabled, the selector leaves it out
    // entirely.
    QCOMPARE(selector->findText(QStringLiteral("Broken")), -1);
    const int heli = selector->findText(QStringLiteral("Heli"));
    // Greater than zero, not merely found: the test expects some other entry to hold index 0.
    QVERIFY(heli > 0);
    // setCurrentIndex alone does not emit activated, the signal for a user's choice, so the test
    // emits it by hand.
    selector->setCurrentIndex(heli);
    Q_EMIT selector->activated(heli);
    QTRY_COMPARE(rig.baseGain(), 55);
    QVERIFY(rig.window->windowTitle().contains(QStringLiteral("profile \"Heli\"")));
    QCOMPARE(selector->currentText(), QStringLiteral("Heli"));
}

void TestProfilesWindow::saveAsNewProfile()
{
    Rig rig;
    QVERIFY(rig.connect());
    QString message;
    // Saves the current configuration as a new profile; on failure the reason lands in message.
    QVERIFY2(rig.menu->saveAsNew(QStringLiteral("Cruise"), &message), qPrintable(message));
    ProfileStore::Profile p;
    QVERIFY(rig.controller->store()->find(QStringLiteral("Cruise"), &p));
    QVERIFY(p.snapshot.isComplete());
    // The snapshot keeps each parameter as JSON text, so 44 on the base must appear as the bytes
    // "44".
    QCOMPARE(p.snapshot.json(findConfigParameter("master_gain")->index),
        QByteArray::number(rig.baseGain()));
    QCOMPARE(rig.controller->activeProfile(), QStringLiteral("Cruise"));
    // Path characters and clashes are refused with a reason.
    QVERIFY(!rig.menu->saveAsNew(QStringLiteral("Jets/Cruise"), &message));
    QVERIFY(message.contains(QStringLiteral("cannot hold")));
    // "cruise" differs from "Cruise" only in case and still counts as existing, so names clash
    // regardless of case.
    QVERIFY(!rig.menu->saveAsNew(QStringLiteral("cruise"), &message));
    QVERIFY(message.contains(QStringLiteral("exists")));
}

void TestProfilesWindow::editsAreNeverDiscardedWithoutAsking()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.writeProfile(QStringLiteral("Jet"), R"({"config": {"master_gain": 44}})");
    const int before = rig.baseGain();
    // Two unapplied edits; effects_gain is not named by the Jet profile, while master_gain is.
    rig.config.set_master_gain(7);
    rig.config.set_effects_gain(123);
    QTRY_VERIFY(rig.window->hasUnappliedChanges());

    // Kept: nothing sent, the edits stay.
    QString seen;
    // The expectation is queued before the trigger, because the question box opens while trigger()
    // runs.
    m_answerer->expect(clickButton(QStringLiteral("Keep my changes"), &seen));
    rig.applyAction(QStringLiteral("Jet"))->trigger();
    QTRY_COMPARE(m_answerer->pending(), 0);
    QVERIFY2(
        seen.startsWith(QLatin1String(ProfileController::kPendingQuestionName)), qPrintable(seen));
    // Keeping the edits sends nothing: the base keeps its old gain.
    QCOMPARE(rig.baseGain(), before);
    QCOMPARE(int(rig.config.master_gain()), 7);
    QVERIFY(rig.window->hasUnappliedChanges());

    // Discarded on request: the profile goes, and the edit the profile does not name goes
    // with the others instead of riding along.
    const int spring = rig.sim.model().activeField("effects_gain");
    m_answerer->expect(clickButton(QStringLiteral("Discard and apply")));
    rig.applyAction(QStringLiteral("Jet"))->trigger();
    QTRY_COMPARE(rig.baseGain(), 44);
    QCOMPARE(rig.sim.model().activeField("effects_gain"), spring);
    QCOMPARE(int(rig.config.master_gain()), 44);
    QVERIFY(!rig.window->hasUnappliedChanges());
}

void TestProfilesWindow::backgroundSwitchShowsAtOnce()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.writeProfile(QStringLiteral("Default"), R"({"config": {"master_gain": 11}})");
    // The "programs" list ties Jet to a program named "jet", which the switcher's programStarted
    // below matches.
    rig.writeProfile(
        QStringLiteral("Jet"), R"({"config": {"master_gain": 44}, "programs": ["jet"]})");
    ProfileSwitcher *switcher = rig.controller->switcher();

    // The game starts: the window, connected, applies it and shows it.
    switcher->programStarted(QStringLiteral("jet"), 4242);
    QTRY_COMPARE(rig.baseGain(), 44);
    QCOMPARE(int(rig.config.master_gain()), 44);
    QVERIFY(rig.window->windowTitle().contains(QStringLiteral("profile \"Jet\"")));
    QVERIFY(rig.window->statusBar()->currentMessage().contains(QStringLiteral("Jet")));

    // It ends while the user edits: asked; kept, so the return waits ...
    rig.config.set_master_gain(9);
    QTRY_VERIFY(rig.window->hasUnappliedChanges());
    m_answerer->expect(clickButton(QStringLiteral("Keep my changes, apply later")));
    switcher->programEnded(QStringLiteral("jet"), 4242);
    QTRY_COMPARE(m_answerer->pending(), 0);
    // The return to "Default" is held as pending rather than applied or dropped.
    QCOMPARE(switcher->pendingProfile(), QStringLiteral("Default"));
    QCOMPARE(rig.baseGain(), 44);
    QCOMPARE(int(rig.config.master_gain()), 9);

    // ... until the edits are applied: then "Default" follows without another question.
    rig.window->findChild<QPushButton *>(QStringLiteral("button_write_config"))->click();
    QTRY_COMPARE(rig.baseGain(), 11);
    QTRY_COMPARE(int(rig.config.master_gain()), 11);
    QVERIFY(switcher->pendingProfile().isEmpty());
    QVERIFY(rig.window->windowTitle().contains(QStringLiteral("profile \"Default\"")));

    // Hidden (closed to the tray) with edits: postponed without a question.
    rig.config.set_master_gain(8);
    QTRY_VERIFY(rig.window->hasUnappliedChanges());
    // Closing with unapplied edits raises a box of its own, answered "Discard", before the window
    // hides.
    m_answerer->expect(clickButton(QStringLiteral("Discard")));
    rig.window->close();
    QTRY_VERIFY(!rig.window->isVisible());
    QStringList notes;
    // This connect is the test object's own QObject::connect; it records each notification's
    // title.
    connect(switcher, &ProfileSwitcher::notification, this,
        [&notes](const QString &title, const QString &) { notes << title; });
    // A new process id, 4243, so this counts as a fresh start of the program.
    switcher->programStarted(QStringLiteral("jet"), 4243);
    QCOMPARE(switcher->pendingProfile(), QStringLiteral("Jet"));
    QCOMPARE(notes, QStringList {"Profile \"Jet\" waits"});
    // Postponed: the base still has Default's gain.
    QCOMPARE(rig.baseGain(), 11);
}

void TestProfilesWindow::otherFirmwareRefused()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.writeProfile(
        QStringLiteral("Old"), R"({"config": {"master_gain": 44}, "firmware_ver": "9.0.1"})");
    const int before = rig.baseGain();
    QString seen;
    m_answerer->expect(clickButton(QStringLiteral("OK"), &seen));
    rig.applyAction(QStringLiteral("Old"))->trigger();
    QTRY_COMPARE(m_answerer->pending(), 0);
    QVERIFY2(
        seen.contains(QStringLiteral("9.0.1")) && seen.contains(QStringLiteral("not compatible")),
        qPrintable(seen));
    QCOMPARE(rig.baseGain(), before);
    // No "profile" in the title: the refused profile is not shown as active.
    QVERIFY(!rig.window->windowTitle().contains(QStringLiteral("profile")));
}

void TestProfilesWindow::manageDialog()
{
    // No connection here: the dialog works on the profile files alone.
    Rig rig;
    rig.writeProfile(
        QStringLiteral("Jet"), R"({"config": {"master_gain": 44}, "programs": ["dcs"]})");
    rig.writeProfile(QStringLiteral("Broken"), "{");
    ProfilesDialog dialog(rig.controller.get(), rig.window.get());
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("list_profiles"));
    auto *programs = dialog.findChild<QPlainTextEdit *>(QStringLiteral("edit_programs"));
    QVERIFY(list && programs);
    QCOMPARE(list->count(), 2);
    // "Broken" sorts first; a lowercase "broken" in the item text, which the name alone does not
    // contain, marks it.
    QVERIFY(list->item(0)->text().contains(QStringLiteral("broken")));
    QVERIFY(!list->item(0)->toolTip().isEmpty());

    dialog.selectProfile(QStringLiteral("Jet"));
    QCOMPARE(programs->toPlainText(), QStringLiteral("dcs"));
    // Expected back as "dcs" and "il2": the ".exe" suffix and case are dropped, and the trailing
    // newline adds no empty entry.
    programs->setPlainText(QStringLiteral("dcs\nIL2.exe\n"));
    QString message;
    QVERIFY2(dialog.saveProgramsOfSelected(&message), qPrintable(message));
    // Only Jet names programs, so the switcher's list is exactly Jet's saved list.
    QCOMPARE(rig.controller->switcher()->programs(), (QStringList {"dcs", "il2"}));

    QVERIFY(dialog.duplicateSelected(QStringLiteral("Jet 2"), &message));
    QCOMPARE(dialog.selectedProfile(), QStringLiteral("Jet 2"));
    dialog.selectProfile(QStringLiteral("Jet"));
    QVERIFY(!dialog.renameSelected(QStringLiteral("a/b"), &message));
    QVERIFY(dialog.renameSelected(QStringLiteral("Fighter"), &message));
    QCOMPARE(dialog.selectedProfile(), QStringLiteral("Fighter"));
    // Deletes the selected profile, which is Fighter after the rename.
    QVERIFY(dialog.deleteSelected(&message));
    QCOMPARE(rig.controller->store()->names(), (QStringList {"Broken", "Jet 2"}));
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("b_profile_restore"))->isEnabled());
    // A deleted profile can be brought back by name while the restore button is enabled.
    QVERIFY(dialog.restoreDeleted(QStringLiteral("Fighter"), &message));
    QCOMPARE(rig.controller->store()->names(), (QStringList {"Broken", "Fighter", "Jet 2"}));

    const QString exported = rig.profilesDir.filePath(QStringLiteral("out.tavconf"));
    dialog.selectProfile(QStringLiteral("Fighter"));
    QVERIFY(dialog.exportSelected(exported, &message));
    QVERIFY(dialog.importFile(exported, QStringLiteral("Imported"), &message));
    // "imported" clashes with "Imported" regardless of case, so the second import is refused.
    QVERIFY(!dialog.importFile(exported, QStringLiteral("imported"), &message));
    // Broken, Fighter, Imported and "Jet 2".
    QCOMPARE(list->count(), 4);
}

void TestProfilesWindow::trayMenu()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.writeProfile(QStringLiteral("Default"), R"({"config": {"master_gain": 11}})");
    rig.writeProfile(QStringLiteral("Jet"), R"({"config": {"master_gain": 44}})");
    int opened = 0;
    // The callback counts how often the tray asks to open the configurator.
    ProfileTray tray(
        rig.controller.get(), [&opened] { ++opened; }, false);
    QMenu *menu = tray.menu();
    QStringList texts;
    // Separators are skipped; the rest must come in this order, profiles first.
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    QCOMPARE(texts,
        (QStringList {"Default", "Jet", "Open configurator", "Pause automatic switching", "Quit"}));

    // The menu's entries as they are now (a switch rebuilds them).
    auto entry = [menu](const QString &name) -> QAction * {
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String("action_profile") && a->data() == name)
                return a;
        return nullptr;
    };
    QVERIFY(entry(QStringLiteral("Jet")));
    // entry() searches the menu afresh on each call, so no action pointer is held across the
    // switch.
    entry(QStringLiteral("Jet"))->trigger();
    QTRY_COMPARE(rig.baseGain(), 44);
    // The active one is checked, in the tray and in the window.
    QVERIFY(entry(QStringLiteral("Jet"))->isChecked());
    QVERIFY(!entry(QStringLiteral("Default"))->isChecked());
    QVERIFY(rig.window->windowTitle().contains(QStringLiteral("profile \"Jet\"")));

    // findChild is recursive and finds the action by object name, whatever its text.
    menu->findChild<QAction *>(QStringLiteral("action_open_configurator"))->trigger();
    QCOMPARE(opened, 1);
    // Pausing is expected to reach the switcher that the controller owns.
    tray.pauseAction()->trigger();
    QVERIFY(rig.controller->switcher()->isPaused());
}

QTEST_MAIN(TestProfilesWindow)
#include "tst_profileswindow.moc"
