// End to end: virtual joysticks of the joystick library in, hidapi's hidraw backend out to a
// umockdev hidraw device, the real window in between.
#include "mockbase.h"
#include "virtualstick.h"

#include "loopbacklibraries.h"
#include "loopbacktray.h"
#include "mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Without the power to ignore file permissions the calling thread meets them as a user would;
// for a test run as root. Capabilities are per thread: the window opens its base on this one.
class FilePermissionsApply
{
public:
    // Reads the thread's capabilities into m_saved, then clears the two that bypass file
    // permission checks from the effective set only. The permitted set is untouched, so the
    // destructor can raise them again. Both capabilities are below 32, so only the first of the
    // two version-3 data words needs masking. If capget fails, nothing changes and m_changed stays
    // false.
    FilePermissionsApply()
    {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_changed = syscall(SYS_capset, &header, reduced) == 0;
    }
    // Puts the saved set back only when the constructor's capset succeeded. A thread whose set was
    // never changed is left alone.
    ~FilePermissionsApply()
    {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        if (m_changed)
            syscall(SYS_capset, &header, m_saved);
    }
    // Not copyable: each copy would restore the saved set on its own.
    FilePermissionsApply(const FilePermissionsApply &) = delete;
    FilePermissionsApply &operator=(const FilePermissionsApply &) = delete;

private:
    // Version 3 splits the capability bits over two structs, so both are saved and restored
    // together.
    __user_cap_data_struct m_saved[2] {};
    bool m_changed = false;
};

} // namespace

// fromHex skips the spaces, so reports can be written out byte by byte.
static QByteArray bytes(const char *hexText)
{
    return QByteArray::fromHex(hexText);
}

// Reports are 11 bytes: a leading 0x40, buttons 0 to 63 as eight little-endian bytes, then two
// bytes of hat nibbles. Here nothing is pressed: every button byte is 0 and every hat nibble is F,
// the centred value.
static const QByteArray kNeutral = bytes("40 00 00 00 00 00 00 00 00 FF FF");

class TestLoopback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void buttonZeroPressAndRelease();
    void hats_data();
    void hats();
    void hatsFromAnyJoystick();
    void otherJoystickButtonsIgnored();
    void removedJoystickReleasesButtons();
    void indicatorRows();
    void buttonsBeyond64Ignored();
    void outputListOffersOnlyBases();
    void restartReselectsSavedDevices();
    void windowGoesWhileEventsArrive();
    void lostBaseIsReopened_data();
    void lostBaseIsReopened();
    void unopenableBaseIsShownAndRetried();

private:
    // Waits for the window to list the stick, then picks it as a user would.
    void chooseJoystick(const VirtualStick &stick);
    void chooseOutput(const QString &serial);
    std::unique_ptr<MainWindow> makeWindow();

    // One testbed for the whole run. The three fixed devices use nodes 0 to 2, and tests that add
    // their own devices use other node numbers.
    UMockdevTestbed *m_testbed = nullptr;
    std::unique_ptr<LoopbackLibraries> m_libraries;
    std::unique_ptr<MockHidDevice> m_base;
    std::unique_ptr<MockHidDevice> m_secondBase;
    std::unique_ptr<MockHidDevice> m_otherDevice;
    std::unique_ptr<MainWindow> m_window;
    QString m_baseLabel;
};

// The other gamepad gets product id 0x3000 and the second base 0x2001. The output list must offer
// only the two bases, as outputListOffersOnlyBases checks.
void TestLoopback::initTestCase()
{
    m_testbed = umockdev_testbed_new();
    QVERIFY(umockdev_in_mock_environment());
    m_base = std::make_unique<MockHidDevice>(
        m_testbed, 0, QStringLiteral("Brontel FFB Base"), QStringLiteral("TB0001"));
    m_otherDevice = std::make_unique<MockHidDevice>(
        m_testbed, 1, QStringLiteral("Other Gamepad"), QStringLiteral("OG0001"), 0x3000);
    m_secondBase = std::make_unique<MockHidDevice>(
        m_testbed, 2, QStringLiteral("Brontel FFB Pro"), QStringLiteral("TB0002"), 0x2001);
    m_libraries = std::make_unique<LoopbackLibraries>();
    QVERIFY(m_libraries->joysticksAvailable());
    QVERIFY(m_libraries->hidAvailable());
}

// The window goes first, then the libraries, then the devices, and the testbed last, after
// everything made on it.
void TestLoopback::cleanupTestCase()
{
    m_window.reset();
    m_libraries.reset();
    m_base.reset();
    m_secondBase.reset();
    m_otherDevice.reset();
    g_clear_object(&m_testbed);
}

// Clearing the settings keeps one test's saved input or output from being reopened by the next
// test's window.
void TestLoopback::init()
{
    QSettings().clear();
    // Start each test from an empty event queue, so no earlier test's events arrive late.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Draining both bases throws away reports sent by an earlier window, so takeReport sees only
    // this test's reports.
    m_base->drain();
    m_secondBase->drain();
}

void TestLoopback::cleanup()
{
    // Dropping the window after each test makes it send its last report and close its devices
    // before the next test starts.
    m_window.reset();
}

std::unique_ptr<MainWindow> TestLoopback::makeWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    return window;
}

void TestLoopback::chooseJoystick(const VirtualStick &stick)
{
    // setCurrentIndex does not emit activated, the user-action signal the window reacts to, so the
    // test emits it by hand as a click would.
    auto *combo = m_window->findChild<QComboBox *>(QStringLiteral("cb_source"));
    QVERIFY(combo);
    // The list fills only once the library reports the new stick, so the test retries until the
    // name shows up.
    QTRY_VERIFY(combo->findText(stick.name()) >= 0);
    const int row = combo->findText(stick.name());
    combo->setCurrentIndex(row);
    Q_EMIT combo->activated(row);
    QCOMPARE(m_window->openJoystickInstance(), stick.instanceId());
}

void TestLoopback::chooseOutput(const QString &serial)
{
    auto *combo = m_window->findChild<QComboBox *>(QStringLiteral("cb_dest"));
    QVERIFY(combo);
    int row = -1;
    // Item texts end with "Serial:" followed by the serial number. If several rows match, the last
    // one is chosen.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).endsWith(QStringLiteral("Serial:") + serial))
            row = i;
    }
    QVERIFY(row >= 0);
    combo->setCurrentIndex(row);
    Q_EMIT combo->activated(row);
    // Opening happens inside the activated handler, so the output is checked at once without
    // retrying.
    QVERIFY(m_window->isOutputOpen());
    QCOMPARE(m_window->outputSerial(), serial);
}

void TestLoopback::buttonZeroPressAndRelease()
{
    VirtualStick stick(QStringLiteral("Test Stick"), 12, 1);
    QVERIFY(stick.isValid());
    m_window = makeWindow();
    chooseJoystick(stick);
    chooseOutput(m_base->serial());
    // A newly opened base is told the current state.
    QCOMPARE(m_base->takeReport(), kNeutral);

    // Each change sends one whole report. Button 0 is bit 0 of byte 1.
    stick.setButton(0, true);
    QCOMPARE(m_base->takeReport(), bytes("40 01 00 00 00 00 00 00 00 FF FF"));
    QVERIFY(m_window->buttonIndicators().at(0)->isChecked());
    stick.setButton(0, false);
    QCOMPARE(m_base->takeReport(), kNeutral);
    QVERIFY(!m_window->buttonIndicators().at(0)->isChecked());

    // Little-endian: button 9 is bit 1 of the second byte.
    stick.setButton(9, true);
    QCOMPARE(m_base->takeReport(), bytes("40 00 02 00 00 00 00 00 00 FF FF"));
    // Bytes that a terminal would translate (0x0A) go through unchanged.
    stick.setButton(1, true);
    QCOMPARE(m_base->takeReport(), bytes("40 02 02 00 00 00 00 00 00 FF FF"));
    // Buttons 1 and 3 together give 0x0A in byte 1, while button 9's bit stays set in byte 2.
    stick.setButton(3, true);
    QCOMPARE(m_base->takeReport(), bytes("40 0A 02 00 00 00 00 00 00 FF FF"));

    // Ending the program leaves nothing pressed on the base.
    m_window.reset();
    QCOMPARE(m_base->takeReport(), kNeutral);
}

void TestLoopback::hats_data()
{
    // Hat n lands in byte 9 + n/2: the low nibble for even n, the high nibble for odd n. The rows
    // give up-right 1, down 4, down-left 5, left 6 and up-left 7.
    QTest::addColumn<int>("hat");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("hat 1 up-right") << 0 << int(SDL_HAT_RIGHTUP) << bytes("F1 FF");
    QTest::newRow("hat 2 down") << 1 << int(SDL_HAT_DOWN) << bytes("4F FF");
    QTest::newRow("hat 3 down-left") << 2 << int(SDL_HAT_LEFTDOWN) << bytes("FF F5");
    QTest::newRow("hat 4 left") << 3 << int(SDL_HAT_LEFT) << bytes("FF 6F");
    QTest::newRow("hat 4 up-left") << 3 << int(SDL_HAT_LEFTUP) << bytes("FF 7F");
}

void TestLoopback::hats()
{
    QFETCH(int, hat);
    QFETCH(int, value);
    QFETCH(QByteArray, tail);
    VirtualStick stick(QStringLiteral("Hat Stick"), 4, 4);
    QVERIFY(stick.isValid());
    // With both devices saved, the window opens them itself as it starts, and the neutral report
    // arrives without any choosing.
    QSettings().setValue(QStringLiteral("savedInput"), MainWindow::guidText(stick.guid()));
    QSettings().setValue(QStringLiteral("savedOutput"), m_base->serial());
    m_window = makeWindow();
    QCOMPARE(m_base->takeReport(), kNeutral);

    stick.setHat(hat, uint8_t(value));
    QCOMPARE(m_base->takeReport(), bytes("40 00 00 00 00 00 00 00 00") + tail);
    stick.setHat(hat, SDL_HAT_CENTERED);
    QCOMPARE(m_base->takeReport(), kNeutral);
}

void TestLoopback::hatsFromAnyJoystick()
{
    VirtualStick chosen(QStringLiteral("Chosen Stick"), 4, 1);
    VirtualStick other(QStringLiteral("Other Stick"), 4, 2, 0x1002);
    m_window = makeWindow();
    chooseJoystick(chosen);
    chooseOutput(m_base->serial());
    QCOMPARE(m_base->takeReport(), kNeutral);
    // A stick that was not chosen still drives the hats: its hat 1 pointing up sets the high
    // nibble of byte 9 to 0.
    other.setHat(1, SDL_HAT_UP);
    QCOMPARE(m_base->takeReport(), bytes("40 00 00 00 00 00 00 00 00 0F FF"));
}

void TestLoopback::otherJoystickButtonsIgnored()
{
    // Both sticks have no hats, so only button bits can reach the base.
    VirtualStick chosen(QStringLiteral("Chosen Stick"), 4, 0);
    VirtualStick other(QStringLiteral("Other Stick"), 4, 0, 0x1002);
    m_window = makeWindow();
    chooseJoystick(chosen);
    chooseOutput(m_base->serial());
    QCOMPARE(m_base->takeReport(), kNeutral);

    other.setButton(0, true);
    other.setButton(3, true);
    chosen.setButton(1, true);
    // Events are handled in order: had the other stick's presses been sent, they would come
    // before the release below.
    QCOMPARE(m_base->takeReport(), bytes("40 02 00 00 00 00 00 00 00 FF FF"));
    chosen.setButton(1, false);
    QCOMPARE(m_base->takeReport(), kNeutral);
    // The window's own state holds no bit from the other stick either.
    QCOMPARE(m_window->buttonState(), uint64_t(0));
}

void TestLoopback::removedJoystickReleasesButtons()
{
    auto stick = std::make_unique<VirtualStick>(QStringLiteral("Unplugged Stick"), 8, 1);
    m_window = makeWindow();
    chooseJoystick(*stick);
    chooseOutput(m_base->serial());
    QCOMPARE(m_base->takeReport(), kNeutral);
    stick->setButton(0, true);
    QCOMPARE(m_base->takeReport(), bytes("40 01 00 00 00 00 00 00 00 FF FF"));
    stick->setButton(2, true);
    QCOMPARE(m_base->takeReport(), bytes("40 05 00 00 00 00 00 00 00 FF FF"));
    stick->setHat(0, SDL_HAT_UP);
    QCOMPARE(m_base->takeReport(), bytes("40 05 00 00 00 00 00 00 00 F0 FF"));

    stick->detach();
    // Everything it held ends up released (the library may release button by button first).
    QByteArray report;
    // At most five reports are read until the neutral one comes. An empty report, meaning nothing
    // arrived, fails the test at once.
    for (int i = 0; i < 5 && report != kNeutral; ++i) {
        report = m_base->takeReport();
        QVERIFY(!report.isEmpty());
    }
    QCOMPARE(report, kNeutral);
    QTRY_VERIFY(!m_window->isJoystickOpen());
    QVERIFY(m_window->buttonIndicators().isEmpty());
    auto *combo = m_window->findChild<QComboBox *>(QStringLiteral("cb_source"));
    QTRY_COMPARE(combo->findText(QStringLiteral("Unplugged Stick")), -1);
}

void TestLoopback::indicatorRows()
{
    VirtualStick stick(QStringLiteral("Twenty Buttons"), 20, 0);
    m_window = makeWindow();
    chooseJoystick(stick);
    const QList<QPushButton *> &indicators = m_window->buttonIndicators();
    QCOMPARE(indicators.size(), 20);
    auto *grid = m_window->findChild<QGridLayout *>(QStringLiteral("button_status"));
    QVERIFY(grid);
    for (int i = 0; i < indicators.size(); ++i) {
        QPushButton *indicator = indicators.at(i);
        QCOMPARE(indicator->text(), QString::number(i + 1));
        QVERIFY(indicator->isCheckable());
        QVERIFY(!indicator->isEnabled());
        QCOMPARE(indicator->toolTip(), QStringLiteral("Raw button data"));
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(indicator), &row, &column, &rowSpan, &columnSpan);
        // Sixteen indicators per row, starting at column 2. For example, indicator 17 sits at row
        // 1, column 3.
        QCOMPARE(row, i / 16);
        QCOMPARE(column, i % 16 + 2);
    }
    // Pressing a button enables its indicator as well as checking it. Indicators are disabled
    // until a button is first pressed.
    stick.setButton(17, true);
    QTRY_VERIFY(indicators.at(17)->isChecked());
    QVERIFY(indicators.at(17)->isEnabled());
    QVERIFY(!indicators.at(16)->isChecked());
}

void TestLoopback::buttonsBeyond64Ignored()
{
    VirtualStick stick(QStringLiteral("Many Buttons"), 70, 0);
    m_window = makeWindow();
    chooseJoystick(stick);
    chooseOutput(m_base->serial());
    QCOMPARE(m_base->takeReport(), kNeutral);
    // A 70-button stick gets only 64 indicators, one for each bit of buttonState.
    QCOMPARE(m_window->buttonIndicators().size(), 64);

    // Presses of 64 and 69 send nothing, so the next report read is the one for 63, which is bit 7
    // of byte 8.
    stick.setButton(64, true);
    stick.setButton(69, true);
    stick.setButton(63, true);
    // Buttons 64 and up have no bit in the report; the first report is button 63 alone.
    QCOMPARE(m_base->takeReport(), bytes("40 00 00 00 00 00 00 00 80 FF FF"));
    stick.setButton(63, false);
    QCOMPARE(m_base->takeReport(), kNeutral);
    QCOMPARE(m_window->buttonState(), uint64_t(0));
}

void TestLoopback::outputListOffersOnlyBases()
{
    m_window = makeWindow();
    auto *combo = m_window->findChild<QComboBox *>(QStringLiteral("cb_dest"));
    QVERIFY(combo);
    // Two rows although three devices exist: the other gamepad is left out.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("[FFFF:2055] Brontel FFB Base\nSerial:TB0001"));
    QCOMPARE(combo->itemText(1), QStringLiteral("[FFFF:2001] Brontel FFB Pro\nSerial:TB0002"));
    QCOMPARE(combo->itemData(1, Qt::UserRole), QVariant(1));
    // Nothing saved: nothing is opened.
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(!m_window->isOutputOpen());
    chooseOutput(QStringLiteral("TB0002"));
    // The chosen row's full text doubles as the combo's tool tip.
    QCOMPARE(combo->toolTip(), combo->itemText(1));
}

void TestLoopback::restartReselectsSavedDevices()
{
    VirtualStick first(QStringLiteral("First Stick"), 4, 0);
    VirtualStick second(QStringLiteral("Second Stick"), 4, 0, 0x1002);
    m_window = makeWindow();
    chooseJoystick(second);
    chooseOutput(m_secondBase->serial());
    m_window.reset();
    QCOMPARE(QSettings().value(QStringLiteral("savedInput")).toString(),
        MainWindow::guidText(second.guid()));
    QCOMPARE(QSettings().value(QStringLiteral("savedOutput")).toString(), m_secondBase->serial());
    // Drain drops the neutral report the closing window sent, so the next takeReport returns the
    // restarted window's first report.
    m_secondBase->drain();

    // The next start picks both again without any user action.
    m_window = makeWindow();
    QCOMPARE(m_window->openJoystickInstance(), second.instanceId());
    QVERIFY(m_window->isOutputOpen());
    QCOMPARE(m_window->outputSerial(), m_secondBase->serial());
    auto *source = m_window->findChild<QComboBox *>(QStringLiteral("cb_source"));
    auto *dest = m_window->findChild<QComboBox *>(QStringLiteral("cb_dest"));
    QCOMPARE(source->currentText(), QStringLiteral("Second Stick"));
    QVERIFY(dest->currentText().endsWith(QStringLiteral("Serial:TB0002")));
    QCOMPARE(m_secondBase->takeReport(), kNeutral);
    second.setButton(3, true);
    QCOMPARE(m_secondBase->takeReport(), bytes("40 08 00 00 00 00 00 00 00 FF FF"));
}

void TestLoopback::windowGoesWhileEventsArrive()
{
    // The event thread is stopped and joined before the window goes; events it had already
    // queued die with the window (the sanitizer build would catch a late delivery).
    VirtualStick stick(QStringLiteral("Busy Stick"), 4, 1);
    QSettings().setValue(QStringLiteral("savedInput"), MainWindow::guidText(stick.guid()));
    // Ten rounds of opening, sending changes and closing give a late delivery to a destroyed
    // window many chances to happen.
    for (int round = 0; round < 10; ++round) {
        m_window = makeWindow();
        QVERIFY(m_window->isJoystickOpen());
        for (int i = 0; i < 5; ++i) {
            stick.setHat(0, i % 2 ? SDL_HAT_UP : SDL_HAT_CENTERED);
            stick.setButton(1, i % 2);
            // The short wait lets the event thread queue events while the window still exists.
            QTest::qWait(2);
        }
        m_window.reset();
    }
    QCoreApplication::processEvents();
}

void TestLoopback::lostBaseIsReopened_data()
{
    QTest::addColumn<bool>("byRefresh");
    QTest::addColumn<int>("node");
    // Each row uses its own pair of nodes (3 and 4, then 5 and 6), so a device left over from one
    // row never shares a node with the next.
    QTest::newRow("noticed by a failed write") << false << 3;
    QTest::newRow("noticed by a refresh") << true << 5;
}

void TestLoopback::lostBaseIsReopened()
{
    QFETCH(bool, byRefresh);
    QFETCH(int, node);
    auto base = std::make_unique<MockHidDevice>(
        m_testbed, node, QStringLiteral("Brontel FFB Base"), QStringLiteral("TB0009"));
    VirtualStick stick(QStringLiteral("Replug Stick"), 4, 0);
    m_window = makeWindow();
    chooseJoystick(stick);
    chooseOutput(base->serial());
    QCOMPARE(base->takeReport(), kNeutral);

    base->unplug();
    if (byRefresh) {
        // The refresh button notices the missing base at once, before any write is tried.
        m_window->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
        QVERIFY(!m_window->isOutputOpen());
    }
    // Without a refresh, the write for this press is what fails and closes the output. The press
    // is still kept in the button state.
    stick.setButton(0, true);
    QTRY_VERIFY(!m_window->isOutputOpen());
    QTRY_COMPARE(m_window->buttonState(), uint64_t(1));

    // Back with the same serial number, under another node.
    auto again = std::make_unique<MockHidDevice>(
        m_testbed, node + 1, QStringLiteral("Brontel FFB Base"), QStringLiteral("TB0009"));
    // Reopened by itself, and told the state it missed.
    QCOMPARE(again->takeReport(11, 10000), bytes("40 01 00 00 00 00 00 00 00 FF FF"));
    // The base counts as open again by the time the missed state has arrived, so no retry is
    // needed here.
    QVERIFY(m_window->isOutputOpen());
    stick.setButton(0, false);
    QCOMPARE(again->takeReport(), kNeutral);
    m_window.reset();
}

void TestLoopback::unopenableBaseIsShownAndRetried()
{
    // The usual first run: the base is there, but its node belongs to root (no udev rules).
    auto base = std::make_unique<MockHidDevice>(
        m_testbed, 9, QStringLiteral("Brontel FFB Base"), QStringLiteral("TB0077"));
    // The node path inside the testbed root is resolved to the real file, so its permissions can
    // be changed.
    const QString node
        = QFileInfo(QString::fromUtf8(umockdev_testbed_get_root_dir(m_testbed)) + base->devNode())
              .canonicalFilePath();
    QVERIFY(!node.isEmpty());
    const QFileDevice::Permissions usual = QFile::permissions(node);
    // Empty permissions lock out the owner too. The scope guard puts the usual ones back if a
    // check below fails.
    QVERIFY(QFile::setPermissions(node, QFileDevice::Permissions()));
    auto restore = qScopeGuard([&] { QFile::setPermissions(node, usual); });
    // As root the open would succeed anyway. Dropping the capabilities makes it fail with
    // Permission denied, as for a user. The guard is held in a unique_ptr so it can end before the
    // window goes.
    std::unique_ptr<FilePermissionsApply> asUser = std::make_unique<FilePermissionsApply>();

    // Chosen at the last run: the window tries it as it starts, before the tray exists.
    QSettings().setValue(QStringLiteral("savedOutput"), QStringLiteral("TB0077"));
    m_window = makeWindow();
    // The spy starts after the window's first attempt, so it counts only notices sent by later
    // retries.
    QSignalSpy notices(m_window.get(), &MainWindow::outputUnavailable);
    LoopbackTray tray(m_window.get(), true);

    // Not forwarding, and the window says why and what to do.
    QVERIFY(!m_window->isOutputOpen());
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("label_output_problem"));
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QVERIFY2(label->text().startsWith(QStringLiteral("Cannot open the base TB0077")),
        qPrintable(label->text()));
    QVERIFY2(
        label->text().contains(QStringLiteral("Permission denied")), qPrintable(label->text()));
    QVERIFY2(label->text().contains(QStringLiteral("udev rules")), qPrintable(label->text()));
    // The tray told it once, although the window found the problem before the tray existed.
    QCOMPARE(tray.lastOutputProblem(), label->text());
    QCOMPARE(notices.count(), 0);

    // Tried again every few seconds; the notice is not repeated.
    QTest::qWait(MainWindow::kOpenRetryIntervalMs + 500);
    QVERIFY(!m_window->isOutputOpen());
    QCOMPARE(notices.count(), 0);

    // Once the node may be opened (rules installed), the next attempt takes the base, tells it
    // the current state and clears the notice.
    restore.dismiss();
    QVERIFY(QFile::setPermissions(node, usual));
    // The wait allows three retry intervals, so at least one attempt falls after the permissions
    // are back.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isOutputOpen(), 3 * MainWindow::kOpenRetryIntervalMs);
    QCOMPARE(m_window->outputSerial(), QStringLiteral("TB0077"));
    QCOMPARE(base->takeReport(), kNeutral);
    QVERIFY(label->isHidden());
    QVERIFY(m_window->outputProblem().isEmpty());
    QCOMPARE(notices.count(), 0);
    // Capabilities are restored before the window goes and before later tests run on this thread.
    asUser.reset();
    m_window.reset();
}

int main(int argc, char **argv)
{
    // Settings go to a private place, never to the user's.
    QTemporaryDir config;
    // The environment is set before QApplication exists, so the private config and the dummy SDL
    // drivers apply from the first call.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Dummy SDL video and audio drivers let the joystick library run without a display or a sound
    // device.
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavik"));
    QApplication::setApplicationName(QStringLiteral("BrontelLoopback"));
    TestLoopback test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loopback.moc"
