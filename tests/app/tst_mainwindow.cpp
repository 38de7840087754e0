// The main window against the simulated base served over a pty in this process: connection,
// the configuration row, import and export through the real dialogs, the title and status
// label, and the window settings.

#include "../config/configtestutil.h"
#include "configfile.h"
#include "configimage.h"
#include "configuratorresources.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "effectlistmodel.h"
#include "imagefields.h"
#include "mainwindow.h"
#include "modalanswerer.h"
#include "scopepanel.h"
#include "scopewindow.h"
#include "simulatedbase.h"
#include "tavikcomm.h"
#include "telemetryring.h"
#include "windowrig.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Drives MainWindow, built fresh for each test by Rig, against a simulated base, and checks its
// state through object names, the simulator's active and stored images, the status bar message and
// QSettings. Every modal dialog is answered by a ModalAnswerer recreated in init(); a test queues
// its expected answers before the click that opens a box or file dialog. cleanup() then fails the
// test if any dialog came unexpected or a queued answer was never used. init() also clears
// QSettings, so no test sees window state or an export path left by an earlier one. Edits usually
// go straight into rig.config, and the window is expected to follow them.
const QString kTitle = QString::fromLatin1(MainWindow::kTitle);

// A WindowRig whose first argument is always 7; the telemetry rate defaults to 50, and
// titleAndStatusLabel passes 0 so that the test alone sets the motor state.
struct Rig : testsupport::WindowRig
{
    explicit Rig(int telemetryRate = 50)
        : WindowRig(7, telemetryRate)
    {
    }
    // The status label's text, which holds the motor states followed by the USB state.
    QString label() const { return window->statusLabelWidget()->text(); }
};

// Chooses a file in a (non-native) file dialog as if typed. QFileDialog::selectFile leaves the
// name field alone while that field has the focus, which depends on window activation; take
// the focus away first so the choice always lands.
void chooseFile(QFileDialog *dialog, const QString &file)
{
    if (QWidget *focus = dialog->focusWidget())
        focus->clearFocus();
    dialog->selectFile(file);
    // A mismatch fails the calling test; since QCOMPARE only returns from this helper, the caller
    // still goes on to accept the dialog.
    QCOMPARE(dialog->selectedFiles(), QStringList(file));
}

// The configuration row buttons that need a connected base; import, export and reset are not
// listed because they stay enabled while disconnected.
const char *const kRowButtons[]
    = {"button_revert", "button_write_config", "button_reload_config", "button_store_config"};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void formHasTheNamedWidgets();
    void startsDisconnected();
    void commandsWhileDisconnectedSendNothing();
    void connectsAndShowsTheConfiguration();
    void applySendsTheEditedConfiguration();
    void receivedValuesGoBackUnchanged();
    void storeWritesTheStoredImage();
    void resetOnlyAfterYes();
    void revertRestoresTheBaseValues();
    void loadReadsTheStoredConfiguration();
    void unplugDisablesTheControls();
    void refusedImageKeepsApplyDisabled();
    void longStatusKeepsTheWindowSize();
    void exportImportRoundTrip();
    void exportAddsTheExtension();
    void failingImportChangesNothing();
    void cancelledDialogsChangeNothing();
    void suggestedExportName_data();
    void suggestedExportName();
    void titleAndStatusLabel_data();
    void titleAndStatusLabel();
    void nameFieldsShowWithoutWritingBack();
    void firmwareTextShownAsPlainText();
    void modifiedMarkerAndCloseQuestion();
    void closingWithoutChangesAsksNothing();
    void closeQuestionWhileDisconnectedOffersNoApply();
    void applyFromCloseQuestionAfterUnplugKeepsWindow();
    void eachImageRewritesTheDisplayName();
    void windowSettingsPersist();
    void naturalSizeWithoutSettings();
    void scopeButtonOpensTheRecordedScope();

private:
    // Recreated in init() and dropped in cleanup(), so queued answers never carry over from one
    // test to the next.
    std::unique_ptr<ModalAnswerer> m_answerer;
    // Set up once in initTestCase(), before any Rig is created.
    testsupport::WindowTestHome m_home;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(m_home.setUp(QStringLiteral("BrontelFFB-test")));
}

void TestMainWindow::init()
{
    // Without this, geometry, window state and export path stored by windowSettingsPersist would
    // reach later tests.
    QSettings().clear();
    m_answerer = std::make_unique<ModalAnswerer>();
}

void TestMainWindow::cleanup()
{
    // Each test ends here: unexpected dialogs fail it with their texts joined by semicolons, and
    // so does any expected answer still pending.
    QVERIFY2(m_answerer->unexpected().isEmpty(), qPrintable(m_answerer->unexpected().join("; ")));
    QCOMPARE(m_answerer->pending(), 0);
    m_answerer.reset();
}

void TestMainWindow::formHasTheNamedWidgets()
{
    Rig rig;
    MainWindow *w = rig.window.get();
    QCOMPARE(w->objectName(), QStringLiteral("MainWindow"));
    // Each name is the object name a widget must carry; a missing one fails with that name as the
    // message.
    for (const char *name : {"centralwidget", "left_frame", "label", "axisView", "label_27",
             "tabWidget", "tab_effects", "tab_settings", "tab_debug", "tab_mapping", "b_import",
             "b_export", "label_25", "label_fw_version", "b_reset_config", "ln_device_name",
             "ln_config_name", "cmdline", "menubar", "statusbar", "prog_z", "prog_rx", "prog_ry",
             "prog_rz", "prog_slider", "scrollArea", "frame_2", "frame_3", "frame_4", "b_autocal"})
        QVERIFY2(w->findChild<QWidget *>(QLatin1String(name)), name);
    for (const char *name :
        {"horizontalLayout_5", "liveParamGrid", "hats_grid", "button_status", "gridLayout_8"})
        QVERIFY2(w->findChild<QLayout *>(QLatin1String(name)), name);

    auto *tabs = rig.find<QTabWidget>("tabWidget");
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Effects"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Settings"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Debug"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("Button Mapping"));
    // The Settings tab is the one selected at start.
    QCOMPARE(tabs->currentIndex(), 1);

    QCOMPARE(rig.find<QPushButton>("button_revert")->text(), QStringLiteral("⟳"));
    QCOMPARE(rig.find<QPushButton>("button_revert")->maximumWidth(), 24);
    QCOMPARE(
        rig.find<QPushButton>("button_write_config")->text(), QStringLiteral("Apply Settings"));
    QCOMPARE(
        rig.find<QPushButton>("button_reload_config")->text(), QStringLiteral("Load Settings"));
    QCOMPARE(
        rig.find<QPushButton>("button_store_config")->text(), QStringLiteral("Store Settings"));
    QCOMPARE(rig.find<QPushButton>("button_store_config")->toolTip(),
        QStringLiteral("Apply & Store configuration to device's non-volatile memory."));
    QCOMPARE(rig.find<QPushButton>("b_import")->toolTip(),
        QStringLiteral("Import device configuration from file"));
    QCOMPARE(rig.find<QPushButton>("b_export")->toolTip(),
        QStringLiteral("Export device configuration to file"));
    QCOMPARE(rig.find<QLabel>("label_fw_version")->text(), QStringLiteral("n/a"));
    // At least the form's 150, widened so the live values are never clipped.
    QVERIFY(rig.find<QFrame>("left_frame")->minimumWidth() >= 150);
    QCOMPARE(w->styleSheet(), QStringLiteral("font-size: 10pt;"));

    // The configuration row, left to right.
    auto *row = w->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout_5"));
    QStringList order;
    // Only widget items are collected, so spacers or nested layouts in the row do not disturb the
    // order.
    for (int i = 0; i < row->count(); ++i)
        if (QWidget *widget = row->itemAt(i)->widget())
            order << widget->objectName();
    QCOMPARE(order,
        QStringList({"button_revert", "button_write_config", "button_reload_config",
            "button_store_config", "b_import", "b_export", "label_25", "label_fw_version"}));
    // Tab order through the row follows the same order.
    QWidget *next = rig.find<QWidget>("button_revert");
    // order.mid(1, 5) covers write, reload, store, import and export, starting from revert; the
    // two labels at the end are not expected in the focus chain.
    for (const QString &name : order.mid(1, 5)) {
        next = next->nextInFocusChain();
        QCOMPARE(next->objectName(), name);
    }
}

void TestMainWindow::startsDisconnected()
{
    Rig rig;
    // Before any connection the live frame and all four row buttons are disabled.
    QVERIFY(!rig.find<QWidget>("left_frame")->isEnabled());
    for (const char *name : kRowButtons)
        QVERIFY2(!rig.find<QPushButton>(name)->isEnabled(), name);
    QVERIFY(rig.find<QPushButton>("b_import")->isEnabled());
    QVERIFY(rig.find<QPushButton>("b_export")->isEnabled());
    QVERIFY(rig.find<QPushButton>("b_reset_config")->isEnabled());
    // Without a base the serial and name parts are empty, so the title ends with a dash and a
    // blank.
    QCOMPARE(rig.window->windowTitle(), kTitle + QStringLiteral(" - "));
    QVERIFY(rig.window->windowTitle().endsWith(QStringLiteral("- ")));
    // Nothing is known of the motors without a base.
    QCOMPARE(rig.label(), QStringLiteral("Motor X: unknown, Y: unknown | USB: Disconnected"));
    QVERIFY(rig.find<QLabel>("label_waiting")->isVisible());
    QVERIFY(rig.find<QLabel>("label_no_configuration")->isVisible());
}

void TestMainWindow::commandsWhileDisconnectedSendNothing()
{
    Rig rig;
    // Reset stays enabled while disconnected; it neither asks nor claims success.
    rig.find<QPushButton>("b_reset_config")->click();
    // Checked right after the click with no wait, so the message is set in the same call; no
    // payload reaches the simulator.
    QCOMPARE(rig.message(), QStringLiteral("Not connected"));
    QCOMPARE(rig.sim.receivedPayloads().size(), 0);
}

void TestMainWindow::connectsAndShowsTheConfiguration()
{
    Rig rig;
    // The names go into the simulator's active image before connecting, so the first configuration
    // the window receives already carries them; each is padded with NUL bytes to 20.
    QByteArray image = rig.sim.model().activeImage();
    QVERIFY(ImageFields::writeBytes(
        image, "config_name", QByteArray("Sim Setup").leftJustified(20, '\0')));
    QVERIFY(
        ImageFields::writeBytes(image, "device_name", QByteArray("Left").leftJustified(20, '\0')));
    QVERIFY(rig.sim.model().applyImage(image));

    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // QTRY because the status message can arrive after the configuration itself.
    QTRY_COMPARE(rig.message(), QStringLiteral("Configuration received"));
    QVERIFY(rig.find<QWidget>("left_frame")->isEnabled());
    for (const char *name : kRowButtons)
        QVERIFY2(rig.find<QPushButton>(name)->isEnabled(), name);
    QVERIFY(rig.label().contains(QStringLiteral("| USB: <b>Connected</b>")));
    QCOMPARE(rig.window->windowTitle(),
        kTitle + QStringLiteral(" - ") + rig.comm.serialNumber() + QStringLiteral(" - Sim Setup"));
    QCOMPARE(rig.find<QLineEdit>("ln_config_name")->text(), QStringLiteral("Sim Setup"));
    QCOMPARE(rig.find<QLineEdit>("ln_device_name")->text(), QStringLiteral("Left"));
    QTRY_COMPARE(rig.find<QLabel>("label_fw_version")->text(), rig.sim.model().firmwareVersion());
    QVERIFY(!rig.config.parametersModified());

    // The game-controller display name, through the platform's registry counterpart.
    const QString key = SerialPortManager::registrySubkey(
        rig.comm.vendorIdentifier(), rig.comm.productIdentifier());
    // The registry display name is the fixed prefix followed by the device name written above.
    QCOMPARE(rig.comm.readRegistryString(key, QStringLiteral("OEMName")),
        QStringLiteral("Tavik Brontel FFB Left"));
}

void TestMainWindow::applySendsTheEditedConfiguration()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    const QByteArray stored = rig.sim.model().storedImage();
    // A gain that surely differs from the current one: 78 when it is already 77, else 77.
    const int gain = rig.config.master_gain() == 77 ? 78 : 77;
    rig.config.set_master_gain(gain);
    QVERIFY(rig.window->hasUnappliedChanges());

    rig.find<QPushButton>("button_write_config")->click();
    QCOMPARE(rig.message(), QStringLiteral("Configuration Sent"));
    QVERIFY(!rig.window->hasUnappliedChanges());
    QTRY_COMPARE(rig.sim.model().activeField("master_gain"), gain);
    // The base's active image must equal what the window builds from rig.config byte for byte.
    QCOMPARE(rig.sim.model().activeImage(), buildConfigImage(rig.config));
    // Apply leaves the base's stored image as it was before the edit.
    QCOMPARE(rig.sim.model().storedImage(), stored);
}

void TestMainWindow::receivedValuesGoBackUnchanged()
{
    Rig rig;
    // Values no control shows exactly or that lie outside the controls' ranges, and names
    // longer than their fields or not valid UTF-8.
    QByteArray image = rig.sim.model().activeImage();
    QVERIFY(ImageFields::write(image, "default_spring_coef_pos_x", 1000));
    QVERIFY(ImageFields::write(image, "default_spring_coef_neg_y", -4097));
    QVERIFY(ImageFields::write(image, "endstop_pos_x", 100));
    QVERIFY(ImageFields::write(image, "frictionP", 65535));
    QVERIFY(ImageFields::write(image, "hires_mode_scale", 1));
    QVERIFY(ImageFields::write(image, "spring_lpf_hz", 255));
    QVERIFY(
        ImageFields::writeBytes(image, "device_name", QByteArray("ABCDEFGHIJKLMNOPQR\xff\xe9")));
    QVERIFY(ImageFields::writeBytes(image, "config_name", QByteArray("Twenty characters!!!")));
    QVERIFY(rig.sim.model().applyImage(image));
    // The image as the simulator holds it after applying, the reference for the round trip below.
    const QByteArray odd = rig.sim.model().activeImage();

    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // The wait gives any late write-back from the widgets a chance to mark the configuration
    // modified before the three checks.
    QTest::qWait(200);
    QVERIFY(!rig.config.parametersModified());
    QVERIFY(!rig.window->hasUnappliedChanges());
    QVERIFY(!rig.window->windowTitle().endsWith(QStringLiteral("*")));

    // Apply must send exactly one more of these payloads, and both the base and rig.config must
    // end with the odd image unchanged, so no control clamped, rounded or cut a value.
    const int sent = rig.received(2);
    rig.find<QPushButton>("button_write_config")->click();
    QTRY_COMPARE(rig.received(2), sent + 1);
    QCOMPARE(rig.sim.model().activeImage(), odd);
    QCOMPARE(buildConfigImage(rig.config), odd);
}

void TestMainWindow::storeWritesTheStoredImage()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // Alternates between 8 and 9 so the stored image must change.
    rig.config.set_max_drive_current(rig.config.max_drive_current() == 9 ? 8 : 9);
    rig.find<QPushButton>("button_store_config")->click();
    QCOMPARE(rig.message(), QStringLiteral("Configuration Stored"));
    const QByteArray expected = buildConfigImage(rig.config);
    // Store updates the stored image and the active one alike.
    QTRY_COMPARE(rig.sim.model().storedImage(), expected);
    QCOMPARE(rig.sim.model().activeImage(), expected);
}

void TestMainWindow::resetOnlyAfterYes()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QByteArray image = rig.sim.model().activeImage();
    // The gain changes on the base only; Revert then pulls it into rig.config, giving the reset
    // below a value to undo.
    const int changedGain = ImageFields::read(image, "master_gain") == 33 ? 34 : 33;
    QVERIFY(ImageFields::write(image, "master_gain", changedGain));
    QVERIFY(rig.sim.model().applyImage(image));
    rig.find<QPushButton>("button_revert")->click();
    QTRY_COMPARE(int(rig.config.master_gain()), changedGain);

    m_answerer->expectMessageBox(QMessageBox::No);
    rig.find<QPushButton>("b_reset_config")->click();
    QCOMPARE(m_answerer->answered(),
        QStringList("Test: Are you sure you want to reset configuration to firmware default?"));
    // The wait gives a wrongly sent reset time to reach the simulator before the count is read.
    QTest::qWait(200);
    QCOMPARE(rig.received(14), 0);
    QCOMPARE(int(rig.config.master_gain()), changedGain);

    // Return, the key a user hits without reading, answers No.
    m_answerer->expect([](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    rig.find<QPushButton>("b_reset_config")->click();
    QTest::qWait(200);
    QCOMPARE(rig.received(14), 0);
    QCOMPARE(int(rig.config.master_gain()), changedGain);

    m_answerer->expectMessageBox(QMessageBox::Yes);
    rig.find<QPushButton>("b_reset_config")->click();
    QTRY_COMPARE(rig.received(14), 1);
    // After Yes, rig.config must match the firmware default image as a whole, not just in its
    // gain.
    const int defaultGain = ImageFields::read(FirmwareModel::defaultImage(), "master_gain");
    QTRY_COMPARE(int(rig.config.master_gain()), defaultGain);
    QCOMPARE(buildConfigImage(rig.config), FirmwareModel::defaultImage());
}

void TestMainWindow::revertRestoresTheBaseValues()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    const QByteArray before = rig.sim.model().activeImage();
    // Typing the name and flipping swap_xy both mark the configuration modified; the title follows
    // the typed name at once.
    rig.find<QLineEdit>("ln_config_name")->setText(QStringLiteral("Edited"));
    rig.config.set_swap_xy(rig.config.swap_xy() ? 0 : 1);
    QVERIFY(rig.window->windowTitle().contains(QStringLiteral(" - Edited")));
    QVERIFY(rig.config.parametersModified());

    rig.find<QPushButton>("button_revert")->click();
    // Revert fetches the base's image again, and the comparison must wait for it to arrive.
    QVERIFY(rig.waitForConfig());
    QCOMPARE(buildConfigImage(rig.config), before);
    QTRY_VERIFY(!rig.config.parametersModified());
    QVERIFY(!rig.window->windowTitle().contains(QStringLiteral("Edited")));
    QVERIFY(!rig.window->hasUnappliedChanges());
}

void TestMainWindow::loadReadsTheStoredConfiguration()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // Make the active image differ from the stored one on the base itself.
    QByteArray image = rig.sim.model().activeImage();
    // XOR with 1 always changes the value, so active and stored images differ by this one field.
    QVERIFY(ImageFields::write(
        image, "periodic_lpf_hz", ImageFields::read(image, "periodic_lpf_hz") ^ 1));
    QVERIFY(rig.sim.model().applyImage(image));
    rig.find<QPushButton>("button_reload_config")->click();
    // One request is sent, and rig.config must end equal to the stored image rather than the
    // active one.
    QTRY_COMPARE(rig.received(19), 1);
    QTRY_COMPARE(buildConfigImage(rig.config), rig.sim.model().storedImage());
}

void TestMainWindow::unplugDisablesTheControls()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    // Closing the simulator's side looks to the window like an unplugged base.
    rig.sim.close();
    QTRY_VERIFY(!rig.comm.isConnected());
    QVERIFY(!rig.find<QWidget>("left_frame")->isEnabled());
    for (const char *name : kRowButtons)
        QVERIFY2(!rig.find<QPushButton>(name)->isEnabled(), name);
    QVERIFY(rig.label().endsWith(QStringLiteral("| USB: Disconnected")));
}

void TestMainWindow::refusedImageKeepsApplyDisabled()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    const QByteArray before = buildConfigImage(rig.config);

    QByteArray refused = rig.sim.model().activeImage();
    refused[0] = char(181 + 1); // one past the image version
    QVERIFY(ImageFields::write(refused, "master_gain", 1));
    // The endpoint warns in a modal box.
    m_answerer->expect([](QDialog *dialog) { dialog->accept(); });
    // Pushed from the simulator without a request, with the same leading byte that
    // eachImageRewritesTheDisplayName uses to deliver an image.
    rig.sim.sendPayload(QByteArray(1, char(3)) + refused);
    QTRY_VERIFY(rig.label().contains(QStringLiteral("refused")));
    // The warning box must have been shown and accepted by the answerer before the buttons are
    // checked.
    QTRY_COMPARE(m_answerer->pending(), 0);
    // A refused image disables Apply and Store but leaves Revert enabled, and rig.config keeps its
    // values.
    QVERIFY(!rig.find<QPushButton>("button_write_config")->isEnabled());
    QVERIFY(!rig.find<QPushButton>("button_store_config")->isEnabled());
    QVERIFY(rig.find<QPushButton>("button_revert")->isEnabled());
    QCOMPARE(buildConfigImage(rig.config), before);

    // A compatible configuration lifts the refusal.
    rig.find<QPushButton>("button_revert")->click();
    // Revert loads the base's own compatible image, which clears the refusal and enables Apply and
    // Store again.
    QTRY_VERIFY(!rig.label().contains(QStringLiteral("refused")));
    QVERIFY(rig.find<QPushButton>("button_write_config")->isEnabled());
    QVERIFY(rig.find<QPushButton>("button_store_config")->isEnabled());
}

void TestMainWindow::longStatusKeepsTheWindowSize()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    // Measure the laid-out window: the tabs' pages fill in while it is first shown.
    QCoreApplication::processEvents();
    // Activating the layout between event passes lets the size settle before it is taken as the
    // natural one.
    rig.window->layout()->activate();
    QCoreApplication::processEvents();
    const QSize natural = rig.window->size();
    const int leftWidth = rig.find<QWidget>("left_frame")->width();

    // An unsent edit and a refused image with the endpoint's (long) reason.
    rig.data.set_mot_fault(0x00);
    // XOR with 1 gives an unsent edit, so the status line has more to show alongside the refusal.
    rig.config.set_master_gain(rig.config.master_gain() ^ 1);
    const QString reason = QStringLiteral(
        "Incompatible configuration version 182 (expected 181): update firmware and/or software");
    // Emitted straight on rig.comm instead of sent by the simulator; the full reason must reach
    // the tooltip, while the label only says the configuration was refused.
    Q_EMIT rig.comm.configRefused(reason);
    QCoreApplication::processEvents();
    QVERIFY(rig.label().contains(QStringLiteral("Configuration refused")));
    QVERIFY(rig.window->statusLabelWidget()->toolTip().contains(reason));
    QCOMPARE(rig.message(), QStringLiteral("Configuration refused"));
    // Neither the window nor the live-value frame may grow to fit the long text.
    QCOMPARE(rig.window->size(), natural);
    QCOMPARE(rig.find<QWidget>("left_frame")->width(), leftWidth);

    // Room the user gives the window goes to the tabs, not to the live view.
    const int tabsWidth = rig.find<QWidget>("tabWidget")->width();
    // All 300 extra pixels must go to the tab widget, while the left frame keeps its width.
    rig.window->resize(natural + QSize(300, 0));
    QTRY_COMPARE(rig.find<QWidget>("tabWidget")->width(), tabsWidth + 300);
    QCOMPARE(rig.find<QWidget>("left_frame")->width(), leftWidth);
    // Even with the modified flag cleared, closing still asks once; answering Discard lets the
    // window close.
    rig.config.setParametersModified(false);
    m_answerer->expectMessageBox(QMessageBox::Discard);
    QVERIFY(rig.window->close());
}

void TestMainWindow::exportImportRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig;
    bringIntoRange(rig.config); // as a base's values are, so that the file can be imported again
    rig.config.set_config_name(DeviceName::fromString(QStringLiteral("My Setup")));
    rig.config.set_master_gain(42);
    DeviceMappingData curve;
    curve.x[1] = -50;
    curve.y[3] = 70;
    rig.config.set_spring_mapping(curve);
    // The image that importing the file must restore exactly.
    const QByteArray exported = buildConfigImage(rig.config);
    const QString file = dir.filePath(QStringLiteral("round.tavconf"));

    QString caption, suggestion;
    QStringList filters;
    // Runs on the export dialog: it records caption, filters and suggested path, then picks the
    // target file and accepts.
    m_answerer->expect([&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        caption = fileDialog->windowTitle();
        filters = fileDialog->nameFilters();
        suggestion = fileDialog->selectedFiles().value(0);
        chooseFile(fileDialog, file);
        dialog->accept(); // QFileDialog::accept, through the public base
    });
    rig.find<QPushButton>("b_export")->click();
    QCOMPARE(caption, QStringLiteral("Export FFB Device Configuration"));
    QCOMPARE(filters, QStringList(QStringLiteral("FFB Device Config (*.tavconf)")));
    // The suggested name is the config name with its space turned to an underscore, followed by a
    // date and a six-digit time; the pattern keeps the check independent of the clock.
    QVERIFY2(QRegularExpression(QStringLiteral("^My_Setup-\\d{4}-\\d\\d-\\d\\d_\\d{6}\\.tavconf$"))
                 .match(QFileInfo(suggestion).fileName())
                 .hasMatch(),
        qPrintable(suggestion));
    QCOMPARE(rig.message(), QStringLiteral("Configuration Exported Successfully"));
    QVERIFY(QFileInfo::exists(file));
    // The folder of the exported file becomes the export path, which the import dialog below must
    // open in.
    QCOMPARE(rig.window->exportPath(), QFileInfo(file).absolutePath());

    // Change things, then import the file back through the dialog.
    rig.config.set_master_gain(5);
    rig.config.set_config_name(DeviceName::fromString(QStringLiteral("Other")));
    rig.config.set_spring_mapping(DeviceMappingData());
    QString startDir;
    m_answerer->expect([&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        caption = fileDialog->windowTitle();
        filters = fileDialog->nameFilters();
        startDir = fileDialog->directory().absolutePath();
        chooseFile(fileDialog, file);
        dialog->accept(); // QFileDialog::accept, through the public base
    });
    rig.find<QPushButton>("b_import")->click();
    QCOMPARE(caption, QStringLiteral("Import FFB Device Configuration"));
    QCOMPARE(filters, QStringList(QStringLiteral("Device Config (*.tavconf)")));
    QCOMPARE(startDir, QFileInfo(file).absolutePath());
    QCOMPARE(rig.message(), QStringLiteral("Configuration Imported Successfully"));
    QCOMPARE(buildConfigImage(rig.config), exported);
    // Imported values count as an edit, so the title ends with the imported name and the modified
    // star.
    QVERIFY(rig.window->windowTitle().endsWith(QStringLiteral(" - My Setup *")));
}

void TestMainWindow::exportAddsTheExtension()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig;
    m_answerer->expect([&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        // Typed without the extension.
        if (QWidget *focus = fileDialog->focusWidget())
            focus->clearFocus();
        // selectFile is called directly here instead of through chooseFile, whose check would fail
        // because the name is typed without its extension.
        fileDialog->selectFile(dir.filePath(QStringLiteral("evening")));
        dialog->accept(); // QFileDialog::accept, through the public base
    });
    rig.find<QPushButton>("b_export")->click();
    QCOMPARE(rig.message(), QStringLiteral("Configuration Exported Successfully"));
    // The window adds .tavconf to the typed name and writes no file under the bare name.
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("evening.tavconf"))));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("evening"))));
}

void TestMainWindow::failingImportChangesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Rig rig;
    rig.config.set_master_gain(12);
    const QByteArray before = buildConfigImage(rig.config);
    const QString file = dir.filePath(QStringLiteral("broken.tavconf"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // swap_xy is given as a string; the whole import must fail, so master_gain 99 is not taken
        // either.
        out.write(R"({"config": {"master_gain": 99, "swap_xy": "1"}})");
    }
    m_answerer->expect([&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(fileDialog);
        chooseFile(fileDialog, file);
        dialog->accept(); // QFileDialog::accept, through the public base
    });
    rig.find<QPushButton>("b_import")->click();
    QCOMPARE(rig.message(), QStringLiteral("Unable to parse configuration file"));
    QCOMPARE(buildConfigImage(rig.config), before);
}

void TestMainWindow::cancelledDialogsChangeNothing()
{
    Rig rig;
    // A start folder that does not exist; rejecting either dialog must leave it and the status
    // message untouched.
    rig.window->setExportPath(QStringLiteral("/nonexistent-start"));
    for (const char *button : {"b_import", "b_export"}) {
        m_answerer->expect([](QDialog *dialog) { dialog->reject(); });
        rig.find<QPushButton>(button)->click();
        QCOMPARE(rig.message(), QString());
        QCOMPARE(rig.window->exportPath(), QStringLiteral("/nonexistent-start"));
    }
}

void TestMainWindow::suggestedExportName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Worked cases: spaces become underscores, an empty name falls back to ffb_config, slashes and
    // backslashes become underscores while dots stay, and a full 20-character name is kept whole.
    QTest::newRow("spaces") << "My Setup"
                            << "My_Setup-2024-03-05_140709.tavconf";
    QTest::newRow("empty") << ""
                           << "ffb_config-2024-03-05_140709.tavconf";
    QTest::newRow("separators") << "../a\\b"
                                << ".._a_b-2024-03-05_140709.tavconf";
    QTest::newRow("twenty") << "ABCDEFGHIJKLMNOPQRST"
                            << "ABCDEFGHIJKLMNOPQRST-2024-03-05_140709.tavconf";
}

void TestMainWindow::suggestedExportName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The time 14:07:09 becomes 140709 after an underscore, so "My Setup" yields My_Setup, the
    // date, then _140709.tavconf.
    QCOMPARE(MainWindow::suggestedExportName(DeviceName::fromString(name), when), expected);
}

void TestMainWindow::titleAndStatusLabel_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    // Each row pairs a raw fault byte with the text the status label must show for motor X and
    // motor Y.
    QTest::newRow("encoder/offline") << 0x1F << ""
                                     << "FAULT_ENCODER_I2C"
                                     << "OFFLINE";
    QTest::newRow("ok") << 0x00 << "Setup"
                        << "OK"
                        << "OK";
    QTest::newRow("twenty-char name") << 0xE5 << "ABCDEFGHIJKLMNOPQRST"
                                      << "14"
                                      << "FAULT_UNDERVOLTAGE";
    QTest::newRow("q/d current") << 0xDC << "x"
                                 << "FAULT_UNEXPECTED_Q_CURRENT"
                                 << "FAULT_UNEXPECTED_D_CURRENT";
    QTest::newRow("sense/system") << 0x78 << ""
                                  << "FAULT_CURR_SENSE_BAD_OFFSET"
                                  << "FAULT_SYSTEM";
}

void TestMainWindow::titleAndStatusLabel()
{
    QFETCH(int, fault);
    QFETCH(QString, name);
    QFETCH(QString, x);
    QFETCH(QString, y);
    // No telemetry of the base's own: the test sets the motor state.
    Rig rig(0);
    QVERIFY(rig.connectAndWaitForConfig());
    rig.data.set_mot_fault(uint8_t(fault));
    {
        // As a base reports it: no edit, so no "*".
        const BaseConfig::OriginScope scope(rig.config, BaseConfig::ChangeOrigin::ActiveConfig);
        rig.config.set_config_name(DeviceName::fromString(name));
    }
    QCOMPARE(rig.label(), QStringLiteral("Motor X: %1, Y: %2 | USB: <b>Connected</b>").arg(x, y));
    // An empty name drops the second " - ", so the title ends at the serial.
    QCOMPARE(rig.window->windowTitle(),
        kTitle + QStringLiteral(" - ") + rig.comm.serialNumber()
            + (name.isEmpty() ? QString() : QStringLiteral(" - ") + name));
}

void TestMainWindow::nameFieldsShowWithoutWritingBack()
{
    Rig rig;
    // A 20-character device name is longer than its field allows: shown cut, stored whole.
    const DeviceName longName = DeviceName::fromString(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    rig.config.set_device_name(longName);
    // The field shows the first 15 of the 20 characters, while the config keeps all 20.
    QCOMPARE(rig.find<QLineEdit>("ln_device_name")->text(), QStringLiteral("ABCDEFGHIJKLMNO"));
    QVERIFY(rig.config.device_name() == longName);
    // Typing writes the record.
    rig.find<QLineEdit>("ln_config_name")->setText(QStringLiteral("Typed"));
    // Typing into the field writes into the config at once, with no Apply needed.
    QCOMPARE(rig.config.config_name().toString(), QStringLiteral("Typed"));
}

void TestMainWindow::firmwareTextShownAsPlainText()
{
    Rig rig;
    // The firmware string comes from the base: markup in it is text, never rendered.
    const QString firmware = QStringLiteral("<b>2.0</b><img src=\"/etc/hostname\">");
    rig.config.setFirmware(firmware);
    auto *label = rig.find<QLabel>("label_fw_version");
    QCOMPARE(label->text(), firmware);
    // Plain-text format keeps the tags from being rendered or the image from being loaded.
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestMainWindow::modifiedMarkerAndCloseQuestion()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QVERIFY(!rig.window->windowTitle().endsWith(QStringLiteral("*")));
    // XOR with 1 surely changes the gain, which marks the configuration modified.
    rig.config.set_master_gain(rig.config.master_gain() ^ 1);
    QVERIFY(rig.window->windowTitle().endsWith(QStringLiteral(" *")));
    QVERIFY(rig.label().contains(QStringLiteral("Modified")));

    // Cancel keeps the window open.
    m_answerer->expectMessageBox(QMessageBox::Cancel);
    // With Cancel chosen, close() returns false and exactly one question was answered.
    QVERIFY(!rig.window->close());
    QVERIFY(rig.window->isVisible());
    QCOMPARE(m_answerer->answered().size(), 1);

    // Apply sends the configuration, then the window closes.
    m_answerer->expectMessageBox(QMessageBox::Apply);
    rig.window->close();
    // With Apply the configuration is sent first, then the window hides.
    QCOMPARE(rig.message(), QStringLiteral("Configuration Sent"));
    QTRY_VERIFY(!rig.window->isVisible());
    QTRY_COMPARE(rig.sim.model().activeImage(), buildConfigImage(rig.config));

    // Discard closes without sending.
    rig.window = std::make_unique<MainWindow>(&rig.config, &rig.comm, &rig.data, &rig.effects);
    rig.window->show();
    rig.config.set_master_gain(rig.config.master_gain() ^ 2);
    const int sent = rig.received(2);
    m_answerer->expectMessageBox(QMessageBox::Discard);
    QVERIFY(rig.window->close());
    // Gives a wrongly sent configuration time to arrive before the count is compared.
    QTest::qWait(100);
    QCOMPARE(rig.received(2), sent);
}

void TestMainWindow::closingWithoutChangesAsksNothing()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    QVERIFY(rig.window->close());
    // cleanup() fails on any dialog that appeared.
}

void TestMainWindow::closeQuestionWhileDisconnectedOffersNoApply()
{
    Rig rig;
    // An edit made while no base is connected.
    rig.config.set_master_gain(rig.config.master_gain() ^ 4);
    bool hadApply = true;
    m_answerer->expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        // Apply must be absent here; clicking Discard lets close() succeed.
        hadApply = box->button(QMessageBox::Apply) != nullptr;
        box->button(QMessageBox::Discard)->click();
    });
    QVERIFY(rig.window->close());
    QVERIFY(!hadApply);
}

void TestMainWindow::applyFromCloseQuestionAfterUnplugKeepsWindow()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    rig.config.set_master_gain(rig.config.master_gain() ^ 8);
    // The base goes while the question is open; the user still answers Apply.
    m_answerer->expect([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        QVERIFY(box->button(QMessageBox::Apply));
        // Still inside the answerer, the simulator closes and the test waits up to 5 s for the
        // disconnect before clicking Apply.
        rig.sim.close();
        QVERIFY(QTest::qWaitFor([&] { return !rig.comm.isConnected(); }, 5000));
        box->button(QMessageBox::Apply)->click();
    });
    // Apply with no base cannot send, so close() returns false and the window stays open with its
    // edit kept.
    QVERIFY(!rig.window->close());
    QTest::qWait(500);
    QVERIFY(rig.window->isVisible());
    QVERIFY(rig.window->hasUnappliedChanges());
    QCOMPARE(rig.message(), QStringLiteral("Not connected"));

    // A second question, answered Discard, lets the window close before cleanup.
    m_answerer->expectMessageBox(QMessageBox::Discard);
    QVERIFY(rig.window->close());
}

void TestMainWindow::eachImageRewritesTheDisplayName()
{
    Rig rig;
    QVERIFY(rig.connect());
    QVERIFY(rig.waitForConfig());
    const QString key = SerialPortManager::registrySubkey(
        rig.comm.vendorIdentifier(), rig.comm.productIdentifier());
    // The empty name is also padded to 20 NUL bytes; each image is pushed by the simulator and
    // must rewrite the registry display name.
    for (const QByteArray &name : {QByteArray("First"), QByteArray(), QByteArray("Second")}) {
        QByteArray image = rig.sim.model().activeImage();
        QVERIFY(ImageFields::writeBytes(image, "device_name", name.leftJustified(20, '\0')));
        // Cleared so that the message check sees the one set for this image, not the one left by
        // the previous pass.
        rig.window->statusBar()->clearMessage();
        rig.sim.sendPayload(QByteArray(1, char(3)) + image);
        QVERIFY(rig.waitForConfig());
        QCOMPARE(rig.message(), QStringLiteral("Configuration received"));
        // An empty name leaves the trailing blank.
        QCOMPARE(rig.comm.readRegistryString(key, QStringLiteral("OEMName")),
            QStringLiteral("Tavik Brontel FFB ") + QString::fromLatin1(name));
    }
}

void TestMainWindow::windowSettingsPersist()
{
    QSize saved;
    {
        Rig rig;
        const QSize minimum = rig.window->minimumSizeHint();
        // 40 by 30 above the minimum, so the size differs from anything the window would pick on
        // its own.
        rig.window->setGeometry(60, 70, minimum.width() + 40, minimum.height() + 30);
        saved = rig.window->size();
        rig.window->setExportPath(QStringLiteral("/tmp/tavik-exports"));
        // Nothing is modified, so closing asks nothing; it stores geometry, window state and
        // export path.
        QVERIFY(rig.window->close());
    }
    QSettings settings;
    QVERIFY(!settings.value(QStringLiteral("geometry")).toByteArray().isEmpty());
    QVERIFY(!settings.value(QStringLiteral("windowState")).toByteArray().isEmpty());
    QCOMPARE(settings.value(QStringLiteral("exportPath")).toString(),
        QStringLiteral("/tmp/tavik-exports"));

    Rig again;
    // A new window restores the saved size and export path from those settings.
    QCOMPARE(again.window->size(), saved);
    QCOMPARE(again.window->exportPath(), QStringLiteral("/tmp/tavik-exports"));
}

void TestMainWindow::naturalSizeWithoutSettings()
{
    // A string where geometry bytes are expected makes the restore fail.
    QSettings().setValue(QStringLiteral("geometry"), QStringLiteral("not a byte array"));
    Rig rig;
    // Nothing could be restored: the window takes its natural size, not the form's.
    QVERIFY(rig.window->size() != QSize(1215, 1145));
    QVERIFY(rig.window->width() >= rig.window->minimumSizeHint().width());
    QVERIFY(rig.window->height() >= rig.window->minimumSizeHint().height());
    // Natural is the content's whole size: a page needs no scrolling where the screen has
    // room (a plain scroll area asks for a few dozen lines, and adjustSize() for two thirds
    // of the screen at most).
    const QSize hint = rig.window->sizeHint();
    // The settings page's own size hint is its content's size; the window's hint must exceed it in
    // both directions.
    auto *settings = rig.find<QWidget>("tab_settings_contents");
    QVERIFY(settings);
    QVERIFY2(hint.height() > settings->sizeHint().height(),
        qPrintable(
            QStringLiteral("%1 against %2").arg(hint.height()).arg(settings->sizeHint().height())));
    QVERIFY(hint.width() > settings->sizeHint().width());
    // Bounded by the screen, the title bar left on it.
    const QSize available = rig.window->screen()->availableGeometry().size();
    // Width stays within the screen unless the minimum is wider; height stays below the available
    // height unless the window is at its minimum.
    QVERIFY(rig.window->width() <= qMax(available.width(), rig.window->minimumSizeHint().width()));
    QVERIFY(rig.window->height() < available.height()
        || rig.window->height() == rig.window->minimumSizeHint().height());
    // The minimum wins over a screen narrower than it (the offscreen screen is 800 wide).
    QCOMPARE(rig.window->width(),
        qMax(rig.window->minimumSizeHint().width(), qMin(hint.width(), available.width())));
}

void TestMainWindow::scopeButtonOpensTheRecordedScope()
{
    Rig rig;
    QVERIFY(rig.connect());
    // No scope window exists until the button is first clicked.
    QVERIFY(!rig.window->scopeWindow());
    // Telemetry is recorded before the Scope ever opens.
    QSignalSpy telemetry(&rig.comm, &TavikComm::dataPacketReceived);
    // At least five telemetry packets arrive before the scope is opened.
    QTRY_VERIFY(telemetry.count() >= 5);
    auto *button = rig.find<QPushButton>("b_scope");
    QVERIFY(button);
    QCOMPARE(button->text(), QString::fromUtf8("Scope…"));
    QVERIFY(rig.find<QWidget>("tab_debug")->isAncestorOf(button));
    button->click();
    ScopeWindow *scope = rig.window->scopeWindow();
    QVERIFY(scope);
    QVERIFY(scope->isVisible());
    // The view ring already holds at least as many entries as packets seen, so recording began
    // before the window opened.
    QVERIFY(scope->panel()->viewRing().size() >= telemetry.count());
    // A second click raises the same window.
    scope->hide();
    // After hiding, a second click shows the same ScopeWindow again instead of creating another.
    button->click();
    QCOMPARE(rig.window->scopeWindow(), scope);
    QVERIFY(scope->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
