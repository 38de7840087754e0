// What the window says about the base's configuration, against the simulated base served over a
// pty in this process: the title's "*", the status bar's markers, the tab counters and the
// outlines agree at every step (edit, Apply, Store); applied values the base has not stored are
// marked and closing then asks, offering Store; unplugging blanks the live view and re-plugging
// with unapplied edits asks whether to keep them; before any configuration the window says so.

#include "basestate.h"
#include "configimage.h"
#include "configsafety.h"
#include "failurenotice.h"
#include "hatindicator.h"
#include "livepanel.h"
#include "modalanswerer.h"
#include "modifiedmarkers.h"
#include "windowrig.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Types of the messages the base counts (its own numbering, not taken from the wire header).
constexpr uint8_t kApplyMessage = 2;
constexpr uint8_t kStoreMessage = 9;
constexpr int kSettingsTab = 1;
constexpr uint8_t kTelemetryMessage = 1;
constexpr int kTelemetrySize = 76;

// A telemetry message with the fields a test sets (offsets of the base's message layout).
struct Telemetry
{
    QByteArray bytes = QByteArray(kTelemetrySize, '\0');
    Telemetry() { bytes[0] = char(kTelemetryMessage); }
    Telemetry &put(int at, quint64 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
        return *this;
    }
};

// The stick at x = 123, raw button 1 held, hat 0 pushed up and the others centred, the motors
// OK, the bus current 0 (a value that never signals a change from the record's initial 0).
QByteArray liveTelemetry()
{
    return Telemetry().put(1, 123, 2).put(54, 1, 8).put(41, 0xFFFFFFF0u, 4).put(45, 0, 1).bytes;
}

struct Rig : testsupport::WindowRig
{
    explicit Rig(int telemetryRate = 50)
        : WindowRig(7, telemetryRate)
    {
    }
    ModifiedMarkers *markers() const { return window->findChild<ConfigSafety *>()->markers(); }
    QSlider *gainSlider() const { return find<QSlider>("slider_master_gain"); }
    QLabel *notStored() const { return find<QLabel>("label_not_stored"); }
    QString settingsTitle() const { return find<QTabWidget>("tabWidget")->tabText(kSettingsTab); }
    // Moves the master gain slider as a user does.
    void editGain()
    {
        const int gain = gainSlider()->value();
        gainSlider()->setValue(gain == 50 ? 51 : 50);
    }
};

// Every marker of the window, as one text, so that a failure shows all of them: the title's
// "*", the status bar's "Modified", the Settings tab's counter, the slider's outline, and
// whether closing would ask.
QString markers(Rig &rig)
{
    rig.markers()->refresh();
    QStringList shown;
    if (rig.window->windowTitle().endsWith(QStringLiteral(" *")))
        shown << QStringLiteral("title");
    if (rig.window->statusLabelWidget()->text().contains(QStringLiteral("Modified")))
        shown << QStringLiteral("status");
    if (rig.settingsTitle() != QStringLiteral("Settings"))
        shown << QStringLiteral("tab");
    if (rig.markers()->isMarked(rig.gainSlider()))
        shown << QStringLiteral("outline");
    if (rig.window->hasUnappliedChanges())
        shown << QStringLiteral("unapplied");
    return shown.join(QLatin1Char(','));
}

const QString kAllMarkers = QStringLiteral("title,status,tab,outline,unapplied");

QAbstractButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestWindowState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void receivedConfigurationLeavesNoMarker_data();
    void receivedConfigurationLeavesNoMarker();
    void applyClearsEveryMarker();
    void closingAfterApplyOffersStore_data();
    void closingAfterApplyOffersStore();
    void closingWithEditsOffersStore();
    void unplugBlanksTheLiveView();
    void replugWithEditsAsks_data();
    void replugWithEditsAsks();
    void windowSaysWhenNoConfigurationArrived();
    void failureReasonStaysBesideTheMessage();

private:
    std::unique_ptr<ModalAnswerer> answerer;
    testsupport::WindowTestHome home;
};

void TestWindowState::initTestCase()
{
    QVERIFY(home.setUp(QStringLiteral("BrontelFFB-windowstate-test")));
}

void TestWindowState::init()
{
    QSettings().clear();
    answerer = std::make_unique<ModalAnswerer>();
}

void TestWindowState::cleanup()
{
    QVERIFY2(answerer->unexpected().isEmpty(), qPrintable(answerer->unexpected().join("; ")));
    QCOMPARE(answerer->pending(), 0);
    answerer.reset();
}

void TestWindowState::receivedConfigurationLeavesNoMarker_data()
{
    QTest::addColumn<int>("telemetryRate");
    // Without telemetry nothing else redraws the status bar after the configuration came.
    QTest::newRow("no telemetry") << 0;
    QTest::newRow("1 kHz") << 1000;
}

// The base's values differ from the window's starting ones, its name among them: the window
// redraws its title and status while the configuration is still being taken in, and must not
// keep what it judged then.
void TestWindowState::receivedConfigurationLeavesNoMarker()
{
    QFETCH(int, telemetryRate);
    Rig rig(telemetryRate);
    QVERIFY(rig.config.config_name().toString() != QStringLiteral("Factory default"));
    QVERIFY(rig.connectAndWaitForConfig());
    QCOMPARE(rig.config.config_name().toString(), QStringLiteral("Factory default"));
    QCOMPARE(markers(rig), QString());
    QVERIFY(rig.window->windowTitle().contains(QStringLiteral("Factory default")));

    // Read again while the link stays up: the same.
    rig.find<QPushButton>("button_revert")->click();
    QVERIFY(rig.waitForConfig());
    QCOMPARE(markers(rig), QString());
}

void TestWindowState::applyClearsEveryMarker()
{
    Rig rig;
    QVERIFY(rig.connectAndWaitForConfig());
    QCOMPARE(markers(rig), QString());
    QVERIFY(rig.notStored()->isHidden());

    rig.editGain();
    QCOMPARE(markers(rig), kAllMarkers);
    QVERIFY(rig.notStored()->isHidden());

    // Applied: the base runs the window's values; every marker goes at once, and the status
    // bar says the base would lose them at its next power cycle.
    const int applied = rig.received(kApplyMessage);
    rig.find<QPushButton>("button_write_config")->click();
    QCOMPARE(markers(rig), QString());
    QVERIFY(!rig.notStored()->isHidden());
    QTRY_COMPARE(rig.received(kApplyMessage), applied + 1);
    QCOMPARE(rig.sim.model().activeImage(), buildConfigImage(rig.config));

    // The base reports what it runs: still nothing marked, still not stored.
    rig.find<QPushButton>("button_revert")->click();
    QVERIFY(rig.waitForConfig());
    QCOMPARE(markers(rig), QString());
    QVERIFY(!rig.notStored()->isHidden());

    // An edit marks again, with the not-stored marker beside it.
    rig.editGain();
    QCOMPARE(markers(rig), kAllMarkers);
    QVERIFY(!rig.notStored()->isHidden());

    // Stored: the base keeps what it runs, which is what the window shows.
    rig.find<QPushButton>("button_store_config")->click();
    QCOMPARE(markers(rig), QString());
    QVERIFY(rig.notStored()->isHidden());
    QTRY_COMPARE(rig.sim.model().storedImage(), buildConfigImage(rig.config));
    QVERIFY(!rig.window->baseState()->isAppliedNotStored());
}

void TestWindowState::closingAfterApplyOffersStore_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("stores");
    QTest::newRow("store") << "Store" << true << true;
    QTest::newRow("close without storing") << "Close Without Storing" << true << false;
    QTest::newRow("cancel") << "Cancel" << false << false;
}

void TestWindowState::closingAfterApplyOffersStore()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(bool, stores);
    Rig rig;
    QVERIFY(rig.connectAndWaitForConfig());
    const QByteArray storedBefore = rig.sim.model().storedImage();
    rig.editGain();
    rig.find<QPushButton>("button_write_config")->click();
    const QByteArray applied = buildConfigImage(rig.config);
    QTRY_COMPARE(rig.sim.model().activeImage(), applied);

    QStringList offered;
    answerer->expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        QCOMPARE(box->objectName(), QString::fromLatin1(MainWindow::kCloseQuestionName));
        for (QAbstractButton *b : box->buttons())
            offered << b->text();
        QAbstractButton *button = buttonNamed(box, answer);
        QVERIFY(button);
        button->click();
    });
    rig.window->close();
    QCOMPARE(answerer->pending(), 0);
    offered.sort();
    QCOMPARE(offered,
        (QStringList {QStringLiteral("Cancel"), QStringLiteral("Close Without Storing"),
            QStringLiteral("Store")}));

    QTRY_COMPARE(!rig.window->isVisible(), closes);
    if (stores) {
        QTRY_COMPARE(rig.sim.model().storedImage(), applied);
        QCOMPARE(rig.received(kStoreMessage), 1);
    } else {
        QTest::qWait(100);
        QCOMPARE(rig.sim.model().storedImage(), storedBefore);
        QCOMPARE(rig.received(kStoreMessage), 0);
    }
    if (!closes) {
        QVERIFY(!rig.notStored()->isHidden());
        // Asked again on the next close.
        answerer->expect([](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box);
            buttonNamed(box, QStringLiteral("Close Without Storing"))->click();
        });
        QVERIFY(rig.window->close());
    }
}

void TestWindowState::closingWithEditsOffersStore()
{
    Rig rig;
    QVERIFY(rig.connectAndWaitForConfig());
    rig.editGain();
    const QByteArray edited = buildConfigImage(rig.config);
    answerer->expect([](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        QVERIFY(box->button(QMessageBox::Apply));
        QVERIFY(box->button(QMessageBox::Discard));
        QAbstractButton *store = buttonNamed(box, QStringLiteral("Store"));
        QVERIFY(store);
        store->click();
    });
    rig.window->close();
    // Stored, then closed, with nothing left to ask.
    QTRY_VERIFY(!rig.window->isVisible());
    QTRY_COMPARE(rig.sim.model().storedImage(), edited);
    QCOMPARE(rig.sim.model().activeImage(), edited);
    QVERIFY(!rig.window->hasUnappliedChanges());
    QVERIFY(!rig.window->baseState()->isAppliedNotStored());
}

// What the live view shows, as one text.
QString liveView(Rig &rig)
{
    LivePanel *panel = rig.window->livePanel();
    QStringList shown;
    shown << QStringLiteral("x=") + panel->valueLabel(QStringLiteral("x"))->text();
    shown << QStringLiteral("Ibus=") + panel->valueLabel(QStringLiteral("Ibus"))->text();
    int lit = 0;
    for (int b = 0; b < 64; ++b)
        lit += panel->rawButton(b)->isChecked() ? 1 : 0;
    shown << QStringLiteral("lamps=%1").arg(lit);
    int pushed = 0;
    for (HatIndicator *hat : panel->hatIndicators())
        pushed += hat->isPushed() ? 1 : 0;
    shown << QStringLiteral("hats=%1").arg(pushed);
    shown << QStringLiteral("fw=") + rig.find<QLabel>("label_fw_version")->text();
    shown << rig.window->statusLabelWidget()->text();
    shown << QStringLiteral("waiting=%1").arg(rig.find<QLabel>("label_waiting")->isVisible());
    return shown.join(QStringLiteral(" | "));
}

void TestWindowState::unplugBlanksTheLiveView()
{
    Rig rig(0);
    QVERIFY(rig.connectAndWaitForConfig());
    QTRY_VERIFY(!rig.config.firmware().isEmpty());
    const QString firmware = rig.config.firmware();
    rig.sim.sendPayload(liveTelemetry());
    const QString live = QStringLiteral(
        "x=0123 | Ibus= 0.00A | lamps=1 | hats=1 | fw=%1 | Motor X: OK, Y: OK | USB: "
        "<b>Connected</b> | waiting=0")
                             .arg(firmware);
    QTRY_COMPARE(liveView(rig), live);

    QVERIFY(rig.unplug());
    const QString blank = QStringLiteral(
        "x=- | Ibus=- | lamps=0 | hats=0 | fw=unknown | Motor X: unknown, Y: unknown | USB: "
        "Disconnected | waiting=1");
    // The hats follow the record at the next frame.
    QTRY_COMPARE(liveView(rig), blank);
    // Frames booked before the loss draw nothing old.
    QTest::qWait(3 * LivePanel::kNumberIntervalMs);
    QCOMPARE(liveView(rig), blank);

    // Edits stay editable while the base is away.
    QVERIFY(rig.gainSlider()->isEnabled());
    QVERIFY(rig.gainSlider()->isVisibleTo(rig.window.get()));

    // Back: the values come with the first telemetry, the firmware with the configuration.
    QVERIFY(rig.connectAndWaitForConfig());
    rig.sim.sendPayload(liveTelemetry());
    QTRY_COMPARE(liveView(rig), live);
}

void TestWindowState::replugWithEditsAsks_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("keep") << true;
    QTest::newRow("take the base's") << false;
}

void TestWindowState::replugWithEditsAsks()
{
    QFETCH(bool, keep);
    Rig rig;
    QVERIFY(rig.connectAndWaitForConfig());
    const int base = rig.config.master_gain();
    QVERIFY(rig.unplug());
    // Edited while the base is away, never applied.
    rig.editGain();
    const int edited = rig.config.master_gain();
    QVERIFY(edited != base);
    QCOMPARE(markers(rig), kAllMarkers);

    QString question;
    answerer->expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        QCOMPARE(box->objectName(), QString::fromLatin1(MainWindow::kKeepEditsQuestionName));
        question = box->text();
        QAbstractButton *button = buttonNamed(box,
            keep ? QStringLiteral("Keep My Changes")
                 : QStringLiteral("Take the Base's Configuration"));
        QVERIFY(button);
        button->click();
    });
    QVERIFY(rig.connectAndWaitForConfig());
    QTRY_COMPARE(answerer->pending(), 0);
    QVERIFY2(question.contains(QStringLiteral("1 value")), qPrintable(question));
    if (keep) {
        // Kept, and marked as differing from the values the base just sent.
        QTRY_COMPARE(int(rig.config.master_gain()), edited);
        QCOMPARE(rig.gainSlider()->value(), edited);
        QCOMPARE(markers(rig), kAllMarkers);
        QCOMPARE(rig.window->baseState()->differingParameters().size(), 1);
        // Apply sends them.
        rig.find<QPushButton>("button_write_config")->click();
        QCOMPARE(markers(rig), QString());
        QTRY_COMPARE(rig.sim.model().activeImage(), buildConfigImage(rig.config));
    } else {
        QCOMPARE(int(rig.config.master_gain()), base);
        QCOMPARE(markers(rig), QString());
    }
    QVERIFY(rig.window->baseState()->displacedEdits().isEmpty());
}

void TestWindowState::windowSaysWhenNoConfigurationArrived()
{
    Rig rig;
    auto *notice = rig.find<QLabel>("label_no_configuration");
    QVERIFY(notice->isVisible());
    QVERIFY(rig.find<QLabel>("label_waiting")->isVisible());
    QVERIFY(rig.connect());
    // Connected, the configuration not yet here: still said.
    QVERIFY(notice->isVisible());
    QVERIFY(rig.waitForConfig());
    QVERIFY(!notice->isVisible());
    QVERIFY(!rig.find<QLabel>("label_waiting")->isVisible());
    // Known from then on, through losses of the link.
    QVERIFY(rig.unplug());
    QVERIFY(!notice->isVisible());
}

void TestWindowState::failureReasonStaysBesideTheMessage()
{
    Rig rig;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("broken.tavconf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("{\"config\": ") > 0);
    }
    answerer->expectFileDialog(file);
    const QByteArray before = buildConfigImage(rig.config);
    rig.find<QPushButton>("b_import")->click();
    QCOMPARE(answerer->pending(), 0);
    FailureNotice *notice = rig.window->failureNotice();
    // The known short message for its second, the reason beside it.
    QCOMPARE(rig.message(), QStringLiteral("Unable to parse configuration file"));
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->reason().startsWith(QStringLiteral("Cannot import broken.tavconf: ")),
        qPrintable(notice->reason()));
    QVERIFY(notice->reason().size() > QStringLiteral("Cannot import broken.tavconf: ").size());
    QVERIFY(notice->toolTip().contains(notice->reason()));
    QCOMPARE(buildConfigImage(rig.config), before);

    // The message goes, the reason stays until the user moves on.
    QTRY_COMPARE(rig.message(), QString());
    QVERIFY(notice->isVisible());

    // Another action (an export, even cancelled) is moving on.
    answerer->expect([](QDialog *dialog) { dialog->reject(); });
    rig.find<QPushButton>("b_export")->click();
    QCOMPARE(answerer->pending(), 0);
    QVERIFY(!notice->isVisible());

    // Reset without a base: a reason of its own.
    rig.find<QPushButton>("b_reset_config")->click();
    QCOMPARE(rig.message(), QStringLiteral("Not connected"));
    QVERIFY2(notice->reason().startsWith(QStringLiteral("No base is connected")),
        qPrintable(notice->reason()));

    // Clicked away.
    QTest::mouseClick(notice, Qt::LeftButton);
    QVERIFY(!notice->isVisible());
    QCOMPARE(notice->reason(), QString());
}

QTEST_MAIN(TestWindowState)
#include "tst_windowstate.moc"
