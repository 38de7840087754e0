// The live view and the Debug tab of the main window against the simulated base served over a
// pty in this process: telemetry into the raw buttons, bars and grid; effect rows; device
// messages; the command line; the maintenance buttons; the range calibration; the force sweep;
// and paced drawing.

#include "autocalibration.h"
#include "axisview.h"
#include "calibrationsweepdialog.h"
#include "configuratorresources.h"
#include "datapacket.h"
#include "debugconsole.h"
#include "deviceconfig.h"
#include "effectlistmodel.h"
#include "filesizelimit.h"
#include "framepacer.h"
#include "hatindicator.h"
#include "livepanel.h"
#include "mainwindow.h"
#include "modalanswerer.h"
#include "paintcounter.h"
#include "simulatedbase.h"
#include "tavikcomm.h"
#include "windowrig.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

// Each test builds a Rig, which holds the window and a simulated base reached through a
// pseudo-terminal. The test then either has the base send raw payloads, built with Telemetry,
// effectReport or bytes, or drives the console and widgets directly. It asserts on the widgets and
// on the payloads the base recorded. Base and window only meet through the event loop, so checks
// after a send use the QTRY forms or QTest waits rather than reading state at once. A fresh
// ModalAnswerer in each test means every message box must be announced with expectMessageBox
// first, and every announced one must appear.
constexpr int kSettingsTab = 1;
// Indices for Rig::showTab; the painting tests show the settings tab so that the Debug tab's views
// are hidden.
constexpr int kDebugTab = 2;

// A telemetry payload with the fields a test sets.
struct Telemetry
{
    // Zero-filled to the full message size, so fields a test does not set read as zero; an empty
    // Telemetry therefore releases every button and centres every axis.
    QByteArray bytes = QByteArray(DataPacket::kMessageSize, '\0');
    // Byte 0 holds the message type; field offsets below count from it, so x starts at byte 1.
    Telemetry() { bytes[0] = char(wire::MsgTelemetry); }
    // Writes value little-endian, lowest byte first, into size bytes from offset at. The caller
    // keeps at + size within the payload. A negative value must be cast to the field's unsigned
    // width first: quint16(-45) is 0xFFD3, written as D3 FF.
    Telemetry &put(int at, quint64 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
        // Returns itself so fields chain, as in Telemetry().xy(1, 2).put(54, 1, 8).
        return *this;
    }
    // The position fields the live view and axis dot show.
    Telemetry &xy(int x, int y) { return put(1, quint16(x), 2).put(3, quint16(y), 2); }
    // Raw position fields, separate from xy; the autocalibration tests feed only these and read
    // them back through rig.data.raw_x().
    Telemetry &raw(int x, int y) { return put(19, quint16(x), 2).put(21, quint16(y), 2); }
};

// A 30-byte effect report for the effect list; only id and type vary between tests, and the list
// orders rows by id.
QByteArray effectReport(int id, int type)
{
    // Every byte not set below stays zero.
    QByteArray r(30, '\0');
    r[0] = char(wire::MsgEffect);
    r[1] = char(id);
    r[2] = char(type);
    r[3] = char(0x00);
    r[4] = char(0x10);
    r[5] = char(1);
    return r;
}

// Builds an expected payload from small integers; each value is truncated to one char, so 0xA0 and
// 160 give the same byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

using testsupport::PaintCounter;

// The program's process-wide objects, the simulated base (no telemetry or effects of its
// own unless a test asks) and the window.
struct Rig : testsupport::WindowRig
{
    // telemetryRate is passed on to the base; 0 keeps the base silent, so the only telemetry a
    // test sees is what it sends. The force sweep test asks for 200.
    explicit Rig(int telemetryRate = 0)
        : WindowRig(3, telemetryRate, false)
    {
        // Switched off before the window exists, so no effect rows appear except those a test
        // sends.
        sim.model().setEffectsEnabled(false);
        makeWindow();
        // Without this timer running, effect rows would not expire on their own, and
        // effectRowsInIdOrderAndExpire would wait out its timeout.
        effects.startExpiryTimer();
    }

    // Connects to the base and waits until its configuration has been read; every test that talks
    // to the base checks this first.
    bool connect() { return connectAndWaitForConfig(); }
    DebugConsole *console() const { return window->debugConsole(); }
    LivePanel *panel() const { return window->livePanel(); }
    QTextBrowser *text() const { return find<QTextBrowser>("debug_text"); }
    // Empties the message view, the text still waiting for a frame included.
    void clearText()
    {
        // Flushed first so that text queued for the next frame is drawn now and removed by
        // clear(); otherwise it would reappear after the clear.
        console()->flush();
        text()->clear();
    }
    // The last non-empty line of the message view, or an empty string if there is none.
    QString lastLine() const
    {
        // Text that ends in a line break splits into a trailing empty element, which the loop
        // below skips.
        const QStringList lines = text()->toPlainText().split(QLatin1Char('\n'));
        for (int i = lines.size() - 1; i >= 0; --i) {
            if (!lines.at(i).isEmpty())
                return lines.at(i);
        }
        return QString();
    }
    void showTab(int index) { find<QTabWidget>("tabWidget")->setCurrentIndex(index); }
    // Payloads the base received since the last clear, of one type.
    QList<QByteArray> received(int type) const
    {
        // Filters the base's record by the first byte, the message type; empty payloads are
        // skipped so at(0) is always valid.
        QList<QByteArray> out;
        for (const QByteArray &p : sim.receivedPayloads()) {
            if (!p.isEmpty() && uint8_t(p.at(0)) == type)
                out.append(p);
        }
        return out;
    }
    // Runs a command as a person would: the text is typed into the command line and Return
    // pressed. The line keeps its text afterwards, which spiReadShowsRows checks.
    void run(const QString &line)
    {
        find<QLineEdit>("cmdline")->setText(line);
        QTest::keyClick(find<QLineEdit>("cmdline"), Qt::Key_Return);
    }
};

} // namespace

class TestDebugTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void telemetryLightsButtonsAndMovesTheLiveView();
    void effectRowsInIdOrderAndExpire();
    void deviceTextIsTimestamped();
    void messagesFollowTheEndUnlessScrolledUp();
    void messagesKeepTheLastLines();
    void longLinesAreCut_data();
    void longLinesAreCut();
    void textFloodLeavesTelemetryFlowing();
    void spiReadShowsRows();
    void spiReadWriteSendsTheBytes();
    void readWwSendsTheWord();
    void malformedCommandsSendNothing_data();
    void malformedCommandsSendNothing();
    void flashWw();
    void crashLogMenu();
    void maintenanceButtons();
    void logDataWritesSamples();
    void autoCalibrationWidensTheRanges();
    void autoCalibrationWithZeroGainWritesNothing();
    void closingDuringAutoCalibrationKeepsTheGain();
    void forceSweepRunsAndCancels();
    void burstIsDrawnAtTheScreensPace();
    void hiddenTabIsNotPainted();

private:
    // Recreated in init and destroyed in cleanup, so expectations never carry from one test to the
    // next.
    std::unique_ptr<ModalAnswerer> answerer;
    testsupport::WindowTestHome home;
};

void TestDebugTab::initTestCase()
{
    // Fails the whole run if the test home cannot be prepared, before any window is built.
    QVERIFY(home.setUp(QStringLiteral("BrontelFFB-debugtab-test")));
}

void TestDebugTab::init()
{
    // Clears stored settings so one test's choices cannot change how the next window starts.
    QSettings().clear();
    answerer = std::make_unique<ModalAnswerer>();
}

void TestDebugTab::cleanup()
{
    // Fails the test if a message box appeared that it did not announce, listing their texts.
    QVERIFY2(answerer->unexpected().isEmpty(), qPrintable(answerer->unexpected().join("; ")));
    // Fails it too if a box it announced never appeared.
    QCOMPARE(answerer->pending(), 0);
    answerer.reset();
}

void TestDebugTab::telemetryLightsButtonsAndMovesTheLiveView()
{
    // Default Rig: the base sends no telemetry, so the values below come only from the payload
    // built here.
    Rig rig;
    QVERIFY(rig.connect());
    // Bar ranges are set when the window is built, before any telemetry arrives.
    QCOMPARE(rig.find<QProgressBar>("prog_z")->minimum(), -4096);
    QCOMPARE(rig.find<QProgressBar>("prog_rx")->maximum(), 255);
    // Before the first telemetry the number labels show "-". No label exists for the hats, so
    // valueLabel returns null for that name.
    QCOMPARE(rig.panel()->valueLabel(QStringLiteral("x"))->text(), QStringLiteral("-"));
    QVERIFY(!rig.panel()->valueLabel(QStringLiteral("hats")));

    Telemetry t;
    // Values picked so the labels checked below come out as round figures, for example 1234 at
    // offset 37 shows as "12.34A".
    t.xy(123, -45).put(23, 250, 2).put(25, 4095, 2).put(29, 15, 2).put(37, 1234, 2);
    // Offset 54 carries the 64 button bits: 0x8000000000000001 sets bit 0 and bit 63, which are
    // the only buttons expected lit. The following bytes set the z, rz, rx, ry and slider bars in
    // order.
    t.put(54, 0x8000000000000001ULL, 8).put(70, quint16(-2048), 2).put(72, 200, 1);
    t.put(73, 17, 1).put(74, 34, 1).put(75, 255, 1).put(41, 0xFF2F, 4);
    rig.sim.sendPayload(t.bytes);
    // The buttons update on the next frame after the payload arrives, so the test waits for the
    // first one before checking the rest.
    QTRY_VERIFY(rig.panel()->rawButton(0)->isChecked());

    for (int b = 0; b < 64; ++b) {
        QPushButton *button = rig.panel()->rawButton(b);
        // A button is enabled only while pressed; the rest are greyed out.
        const bool lit = b == 0 || b == 63;
        QCOMPARE(button->isChecked(), lit);
        QCOMPARE(button->isEnabled(), lit);
    }
    // Labels count from 1, so bit 63 is button "64".
    QCOMPARE(rig.panel()->rawButton(63)->text(), QStringLiteral("64"));
    QCOMPARE(rig.find<QProgressBar>("prog_z")->value(), -2048);
    QCOMPARE(rig.find<QProgressBar>("prog_rz")->value(), 200);
    QCOMPARE(rig.find<QProgressBar>("prog_rx")->value(), 17);
    QCOMPARE(rig.find<QProgressBar>("prog_ry")->value(), 34);
    QCOMPARE(rig.find<QProgressBar>("prog_slider")->value(), 255);

    // Numbers refresh on their own, slower pace.
    QTRY_COMPARE(rig.panel()->valueLabel(QStringLiteral("x"))->text(), QStringLiteral("0123"));
    QCOMPARE(rig.panel()->valueLabel(QStringLiteral("y"))->text(), QStringLiteral("-045"));
    QCOMPARE(rig.panel()->valueLabel(QStringLiteral("Ibus"))->text(), QStringLiteral("12.34A"));
    QCOMPARE(
        rig.panel()->valueLabel(QStringLiteral("cycle_time"))->text(), QStringLiteral("  250µs"));
    QCOMPARE(rig.panel()->valueLabel(QStringLiteral("pot_1"))->text(), QStringLiteral("100.0%"));
    QCOMPARE(rig.panel()->valueLabel(QStringLiteral("curr_x"))->text(), QStringLiteral("  1.5A"));

    // Four hat indicators; the hat field written at offset 41 presses the second and leaves the
    // first released.
    const QVector<HatIndicator *> &hats = rig.panel()->hatIndicators();
    QCOMPARE(hats.size(), 4);
    QVERIFY(hats.at(1)->isPushed());
    QVERIFY(!hats.at(0)->isPushed());

    auto *view = rig.find<AxisView>("axisView");
    QVERIFY(view);
    // The dot sits at the telemetry position scaled by 4096, here 123/4096 and -45/4096. A
    // tolerance of half a pixel allows for rounding.
    const QPointF expected = view->chartPosition(123 / 4096.0, -45 / 4096.0);
    QVERIFY(std::fabs(view->positionDotPos().x() - expected.x()) < 0.5);
    QVERIFY(std::fabs(view->positionDotPos().y() - expected.y()) < 0.5);

    // Released: greyed out again.
    rig.sim.sendPayload(Telemetry().bytes);
    QTRY_VERIFY(!rig.panel()->rawButton(0)->isChecked());
    QVERIFY(!rig.panel()->rawButton(63)->isEnabled());
}

void TestDebugTab::effectRowsInIdOrderAndExpire()
{
    Rig rig;
    QVERIFY(rig.connect());
    auto *list = rig.find<QListView>("effects_list");
    // The list shows the shared effect model from the rig, not a copy.
    QCOMPARE(list->model(), &rig.effects);
    // Sent out of order, 7, 2 then 5, to show that rows are sorted by id rather than by arrival;
    // id 2 gets type 8, the others type 4.
    for (int id : {7, 2, 5})
        rig.sim.sendPayload(effectReport(id, id == 2 ? 8 : 4));
    QTRY_COMPARE(list->model()->rowCount(), 3);
    QList<int> ids;
    for (int row = 0; row < 3; ++row)
        ids << list->model()->index(row, 0).data(EffectListModel::EffectIdRole).toInt();
    QCOMPARE(ids, (QList<int> {2, 5, 7}));
    // No more reports: they go, one per tick.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 0, 5000);
}

void TestDebugTab::deviceTextIsTimestamped()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.showTab(kDebugTab);
    // A fixed clock makes every time stamp "[12:00:01.002]", so the text can be compared whole.
    rig.console()->setClock([] { return QTime(12, 0, 1, 2); });
    // Drops whatever the connection already printed.
    rig.clearText();
    // The leading zero byte makes the payload device text; the view shows the remaining bytes.
    rig.sim.sendPayload(QByteArray("\0abc", 4));
    QTRY_COMPARE(rig.text()->toPlainText(), QStringLiteral("[12:00:01.002] abc"));
    // No line break is added: the next text continues on the same line.
    rig.sim.sendPayload(QByteArray("\0def\n", 5));
    // Each message gets its own stamp, even when it continues a line.
    QTRY_COMPARE(
        rig.text()->toPlainText(), QStringLiteral("[12:00:01.002] abc[12:00:01.002] def\n"));
}

void TestDebugTab::messagesFollowTheEndUnlessScrolledUp()
{
    // No connection is needed: text is fed straight into the console, and flush() draws it without
    // waiting for a frame.
    Rig rig;
    rig.showTab(kDebugTab);
    QScrollBar *bar = rig.text()->verticalScrollBar();
    // 300 lines are enough to make the view scroll, so the scroll bar has a maximum above zero.
    for (int i = 0; i < 300; ++i)
        rig.console()->appendDeviceText(QStringLiteral("line %1\n").arg(i));
    rig.console()->flush();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // Scrolled to the top, the view stays put while new text arrives.
    bar->setValue(0);
    rig.console()->appendDeviceText(QStringLiteral("more\n"));
    rig.console()->flush();
    QCOMPARE(bar->value(), 0);

    // Three steps short of the end still counts as at the end: the view follows the new lines to
    // the bottom.
    bar->setValue(bar->maximum() - 3);
    const int before = bar->maximum();
    for (int i = 0; i < 20; ++i)
        rig.console()->appendDeviceText(QStringLiteral("follow %1\n").arg(i));
    rig.console()->flush();
    QVERIFY(bar->maximum() > before);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestDebugTab::messagesKeepTheLastLines()
{
    Rig rig;
    for (int i = 0; i < DebugConsole::kMaxLines + 500; ++i)
        rig.console()->appendDeviceText(QStringLiteral("line %1\n").arg(i));
    rig.console()->flush();
    QTextDocument *doc = rig.text()->document();
    // Old lines are dropped from the top so the document never holds more than kMaxLines blocks.
    QVERIFY(doc->blockCount() <= DebugConsole::kMaxLines);
    QVERIFY(rig.lastLine().endsWith(QStringLiteral("line %1").arg(DebugConsole::kMaxLines + 499)));
    // The last 10 000 lines, the empty line being written included.
    QVERIFY(!rig.text()->toPlainText().contains(QStringLiteral("] line 500\n")));
    QVERIFY(rig.text()->toPlainText().contains(QStringLiteral("] line 501\n")));
}

void TestDebugTab::longLinesAreCut_data()
{
    // Messages as the console gets them, and the lines the view then shows (time stamps left
    // out). A line keeps its first 4096 characters, time stamps included; the rest of it up to
    // its line break is dropped and marked once.
    constexpr int kStamp = 15; // "[12:00:01.002] "
    const int room = DebugConsole::kMaxLineLength;
    const QString cut = DebugConsole::cutMark();
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("lines");
    // Each message shown before the next arrives, or all in one frame.
    QTest::addColumn<bool>("framePerMessage");
    // Three 3000-character messages on one line, each with its own stamp: a's take 15 + 3000
    // characters, and b's get the rest after their own stamp.
    const QStringList many {QString(3000, 'a'), QString(3000, 'b'), QString(3000, 'c') + "\nd\n"};
    // That leaves room - 2 * kStamp - 3000 b's, then the cut mark. The c's are dropped up to their
    // line break, after which "d" starts a new line.
    const QStringList manyShown {
        QString(3000, 'a') + QString(room - 2 * kStamp - 3000, 'b') + cut, "d", ""};
    // Each case runs twice, flushed per message and flushed once, so cutting does not depend on
    // how text is split across frames.
    for (bool each : {false, true}) {
        const char *how = each ? "frame per message" : "one frame";
        QTest::addRow("short, %s", how) << QStringList {"abc\n"} << QStringList {"abc", ""} << each;
        // A line that fits exactly gets no cut mark.
        QTest::addRow("exactly full, %s", how)
            << QStringList {QString(room - kStamp, 'a') + "\n"}
            << QStringList {QString(room - kStamp, 'a'), ""} << each;
        // The line is already full when "b" arrives, so "b" is dropped and marked. Its line break
        // ends the cut, so "c" is shown whole.
        QTest::addRow("full, then more, %s", how)
            << QStringList {QString(room - kStamp, 'a'), "b\n", "c\n"}
            << QStringList {QString(room - kStamp, 'a') + cut, "c", ""} << each;
        // One character over the room is enough to cut the line; the text after the line break is
        // kept.
        QTest::addRow("one too many, %s", how)
            << QStringList {QString(room - kStamp + 1, 'a') + "\nnext"}
            << QStringList {QString(room - kStamp, 'a') + cut, "next"} << each;
        QTest::addRow("over many messages, %s", how) << many << manyShown << each;
        // The expected lines hold neither "lost" nor "kept": after the huge message, the next line
        // shown is "shown".
        QTest::addRow("one huge message, %s", how)
            << QStringList {QString(200000, 'x') + "\nlost\n", "kept\n", "shown\n"}
            << QStringList {QString(room - kStamp, 'x') + cut, "shown", ""} << each;
    }
}

void TestDebugTab::longLinesAreCut()
{
    QFETCH(QStringList, messages);
    QFETCH(QStringList, lines);
    QFETCH(bool, framePerMessage);
    Rig rig;
    // Fixed clock so the stamp can be stripped by exact match below.
    rig.console()->setClock([] { return QTime(12, 0, 1, 2); });
    rig.clearText();
    for (const QString &m : messages) {
        rig.console()->appendDeviceText(m);
        if (framePerMessage)
            rig.console()->flush();
    }
    rig.console()->flush();
    const QString stamp = QStringLiteral("[12:00:01.002] ");
    QStringList shown = rig.text()->toPlainText().split(QLatin1Char('\n'));
    // remove() drops every occurrence in a line, so stamps of messages that continued the line are
    // stripped too.
    for (QString &line : shown)
        line.remove(stamp);
    // Sizes first, so a missing or extra line fails here rather than as a confusing mismatch
    // further on.
    QCOMPARE(shown.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(shown.at(i), lines.at(i));
}

void TestDebugTab::textFloodLeavesTelemetryFlowing()
{
    // A megabyte of device text without a line break, with telemetry between its messages, all
    // through the link while the Debug tab is shown: every telemetry message is handled in
    // its place between the texts, the view changes once per frame at most, and its line is
    // cut. Before, each message was appended to one ever longer line and the link stalled for
    // minutes behind it.
    Rig rig;
    QVERIFY(rig.connect());
    rig.showTab(kDebugTab);
    // Lets the tab's first paint settle before the counters start.
    QTest::qWait(50);
    rig.clearText();
    int texts = 0;
    int telemetry = 0;
    QString outOfOrder;
    // Text and telemetry are sent alternately, so the n-th telemetry message must come after
    // exactly n texts.
    connect(&rig.comm, &TavikComm::textDataReceived, [&texts] { ++texts; });
    connect(&rig.comm, &TavikComm::dataPacketReceived, [&] {
        ++telemetry;
        // Only the first mismatch is kept, as the failure message.
        if (texts != telemetry && outOfOrder.isEmpty())
            outOfOrder = QStringLiteral("telemetry %1 after %2 texts").arg(telemetry).arg(texts);
    });
    int edits = 0;
    // Counts changes to the document, which are compared with the console pacer's frames below.
    connect(rig.text()->document(), &QTextDocument::contentsChange, [&edits] { ++edits; });
    const int framesBefore = rig.console()->pacer()->frameCount();

    // A megabyte in messages of 1000 characters (a frame holds a little more).
    constexpr int kMessages = 1049;
    // One type byte followed by 1000 characters; 1049 of these make about a megabyte.
    QByteArray text(1 + 1000, 'x');
    text[0] = char(wire::MsgText);
    for (int i = 1; i <= kMessages; ++i) {
        rig.sim.sendPayload(text);
        rig.sim.sendPayload(Telemetry().xy(i, -i).bytes);
        // As fast as the pseudo-terminal takes them.
        if (i % 16 == 0)
            QVERIFY2(QTest::qWaitFor([&telemetry, i] { return telemetry >= i; }, 60000),
                qPrintable(QStringLiteral("%1 of %2").arg(telemetry).arg(i)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(telemetry, kMessages, 60000);
    QVERIFY2(outOfOrder.isEmpty(), qPrintable(outOfOrder));
    QCOMPARE(texts, kMessages);
    // Zero pending length means every queued character has been drawn or dropped.
    QTRY_COMPARE(rig.console()->pendingLength(), 0);
    const int frames = rig.console()->pacer()->frameCount() - framesBefore;
    // At most one change per frame, plus one for slack.
    QVERIFY2(edits <= frames + 1,
        qPrintable(QStringLiteral("%1 edits, %2 frames").arg(edits).arg(frames)));
    // The number label follows the last telemetry: x = 1049.
    QTRY_COMPARE(rig.panel()->valueLabel(QStringLiteral("x"))->text(), QStringLiteral("1049"));

    // One line, cut, holding the first characters of the flood.
    QTextDocument *doc = rig.text()->document();
    QCOMPARE(doc->blockCount(), 1);
    const QString line = doc->lastBlock().text();
    // The line holds exactly kMaxLineLength characters, stamps included, followed by the cut mark.
    QCOMPARE(line.size(), DebugConsole::kMaxLineLength + DebugConsole::cutMark().size());
    QVERIFY(line.endsWith(QStringLiteral("xxx") + DebugConsole::cutMark()));
    // A line break ends the cut; the next line is shown whole.
    rig.sim.sendPayload(QByteArray("\0end\n", 5));
    rig.sim.sendPayload(QByteArray("\0next\n", 6));
    QTRY_VERIFY(rig.lastLine().endsWith(QStringLiteral("] next")));
    // Three blocks: the cut line, "next", and the empty line after its break.
    QCOMPARE(doc->blockCount(), 3);
    QVERIFY(doc->firstBlock().text().endsWith(DebugConsole::cutMark()));
}

void TestDebugTab::spiReadShowsRows()
{
    Rig rig;
    QVERIFY(rig.connect());
    // The reply has 100 ms; on a busy machine one may miss that, so up to three tries.
    QStringList lines;
    // Retries only while fewer than three lines arrived, that is, while the reply timed out.
    for (int attempt = 0; attempt < 3 && lines.size() < 3; ++attempt) {
        rig.clearText();
        rig.sim.clearReceivedPayloads();
        rig.run(QStringLiteral("spi_rd 20"));
        // The base reads the request from its pty in the event loop: wait for it.
        QTRY_COMPARE(rig.received(wire::MsgSpiRead).value(0), bytes({18, 20, 3}));
        lines = rig.text()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QVERIFY2(lines.size() >= 3, qPrintable(rig.text()->toPlainText()));
    QVERIFY(lines.at(0).endsWith(QStringLiteral("] SPI Read len:20")));
    // 20 bytes are shown as one row of 16 and one of 4, in lowercase two-digit hex separated by
    // blanks, each row with its own stamp.
    const QRegularExpression row16(
        QStringLiteral("^\\[[0-9:.]+\\] ([0-9a-f]{2} ){15}[0-9a-f]{2}$"));
    const QRegularExpression row4(QStringLiteral("^\\[[0-9:.]+\\] ([0-9a-f]{2} ){3}[0-9a-f]{2}$"));
    QVERIFY2(row16.match(lines.at(1)).hasMatch(), qPrintable(lines.at(1)));
    QVERIFY2(row4.match(lines.at(2)).hasMatch(), qPrintable(lines.at(2)));
    QCOMPARE(rig.find<QLineEdit>("cmdline")->text(), QStringLiteral("spi_rd 20"));
}

void TestDebugTab::spiReadWriteSendsTheBytes()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.sim.clearReceivedPayloads();
    // A length and two data bytes: one command makes a read request and then a write.
    rig.run(QStringLiteral("spi_rdwr 4 a0 ff"));
    // Checked without a wait; exactly two payloads, read first and then write.
    const QVector<QByteArray> &got = rig.sim.receivedPayloads();
    QCOMPARE(got.size(), 2);
    // The read request carries the length 4 as its second byte.
    QCOMPARE(got.at(0), bytes({0x12, 0x04, 0x01}));
    // The write's second byte is the number of data bytes, 2; the data bytes follow in the order
    // typed. The same rule gives 4 for "$R12" and 6 for "$W1=2\n" in the tests below.
    QCOMPARE(got.at(1), bytes({0x11, 0x02, 0x02, 0xA0, 0xFF}));
}

void TestDebugTab::readWwSendsTheWord()
{
    Rig rig;
    QVERIFY(rig.connect());
    QString shown;
    // Up to three tries, as above: each waits at most 100 ms per reply.
    for (int attempt = 0; attempt < 3 && shown.isEmpty(); ++attempt) {
        rig.clearText();
        rig.sim.clearReceivedPayloads();
        rig.run(QStringLiteral("read_ww 12"));
        const QList<QByteArray> writes = rig.received(wire::MsgSpiWrite);
        // The word sent is "$R12", "R" before the argument, after the type and length bytes.
        QCOMPARE(writes.value(0), QByteArray("\x11\x04\x02$R12"));
        // Two reads follow the write.
        QCOMPARE(rig.received(wire::MsgSpiRead).size(), 2);
        // The simulated base answers "W12=<ms>", its length first; only those are shown.
        shown = rig.lastLine().section(QStringLiteral("] "), 1);
    }
    // The reply's bytes are shown in hex, starting with the answer's first four bytes.
    QVERIFY2(shown.startsWith(QStringLiteral("57 31 32 3d")), qPrintable(shown));
}

void TestDebugTab::malformedCommandsSendNothing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");
    // Each row is a command line and a phrase its error message must contain; none of them may
    // send anything.
    QTest::newRow("spi_rd alone") << "spi_rd"
                                  << "missing argument";
    QTest::newRow("spi_rd word") << "spi_rd x"
                                 << "is not a length";
    QTest::newRow("spi_rd negative") << "spi_rd -1"
                                     << "is not a length";
    QTest::newRow("spi_rd 256") << "spi_rd 256"
                                << "at most 255";
    // Two blanks give an empty argument, which counts as an extra argument.
    QTest::newRow("spi_rd double blank") << "spi_rd  20"
                                         << "too many arguments";
    QTest::newRow("spi_rdwr alone") << "spi_rdwr"
                                    << "missing argument";
    QTest::newRow("spi_rdwr bad byte") << "spi_rdwr 4 zz"
                                       << "not a byte";
    QTest::newRow("spi_rdwr wide byte") << "spi_rdwr 4 1ff"
                                        << "not a byte";
    // The trailing blank also yields an empty last argument, which is rejected as a byte.
    QTest::newRow("spi_rdwr trailing blank") << "spi_rdwr 4 a0 "
                                             << "not a byte";
    QTest::newRow("read_ww alone") << "read_ww"
                                   << "missing argument";
    // 260 characters do not fit the word argument.
    QTest::newRow("read_ww long") << ("read_ww " + QString(260, 'w')) << "too long";
    QTest::newRow("flash_ww alone") << "flash_ww"
                                    << "missing argument";
    QTest::newRow("unknown") << "spi_read 4"
                             << "unknown command";
}

void TestDebugTab::malformedCommandsSendNothing()
{
    QFETCH(QString, line);
    QFETCH(QString, message);
    // One Rig is shared by all rows, so the window connects only once for the whole table; it
    // lives in static storage across row calls.
    static Rig *rig = nullptr;
    static std::unique_ptr<Rig> holder;
    if (!rig) {
        holder = std::make_unique<Rig>();
        rig = holder.get();
        QVERIFY(rig->connect());
    }
    // Lets traffic from the previous row settle before its payloads are cleared.
    QTest::qWait(20);
    rig->sim.clearReceivedPayloads();
    rig->run(line);
    // Time for a wrongly sent payload to reach the base through the event loop, so an empty record
    // means nothing was sent.
    QTest::qWait(50);
    QVERIFY2(rig->sim.receivedPayloads().isEmpty(), qPrintable(line));
    QVERIFY2(rig->lastLine().contains(message), qPrintable(rig->lastLine()));
    // "unknown" must stay the last row: the shared Rig is destroyed there, while the test
    // application still exists.
    if (QTest::currentDataTag() == QLatin1String("unknown"))
        holder.reset();
}

void TestDebugTab::flashWw()
{
    Rig rig;
    QVERIFY(rig.connect());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    rig.sim.clearReceivedPayloads();
    // A blank in the name: the whole rest of the command line is taken as the path.
    rig.run(QStringLiteral("flash_ww ") + dir.filePath(QStringLiteral("missing file.txt")));
    QVERIFY(rig.lastLine().contains(QStringLiteral("cannot open")));
    // Waits so that a payload sent anyway would have reached the base.
    QTest::qWait(50);
    QVERIFY(rig.sim.receivedPayloads().isEmpty());

    // A line too long for one SPI write: the whole file is refused.
    const QString tooLong = dir.filePath(QStringLiteral("long.txt"));
    {
        QFile f(tooLong);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("short\n");
        f.write(QByteArray(300, 'a') + "\n");
    }
    rig.run(QStringLiteral("flash_ww ") + tooLong);
    QVERIFY2(rig.lastLine().contains(QStringLiteral("line 2 has 301 bytes")),
        qPrintable(rig.lastLine()));
    QTest::qWait(50);
    QVERIFY(rig.sim.receivedPayloads().isEmpty());

    // A good file, with a blank in its path: each line shown, then written.
    const QString good = dir.filePath(QStringLiteral("two lines.txt"));
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The last line has no line break.
        f.write("$W1=2\n$W3=4");
    }
    rig.run(QStringLiteral("flash_ww ") + good);
    const QList<QByteArray> writes = rig.received(wire::MsgSpiWrite);
    QCOMPARE(writes.size(), 2);
    // Each line is written with its line break, so 6 bytes; the unterminated last line gives 5.
    QCOMPARE(writes.at(0), QByteArray("\x11\x06\x02$W1=2\n"));
    QCOMPARE(writes.at(1), QByteArray("\x11\x05\x02$W3=4"));
    // Each line is echoed to the view, the last one shown last.
    QVERIFY(rig.lastLine().endsWith(QStringLiteral("] $W3=4")));
}

void TestDebugTab::crashLogMenu()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.sim.clearReceivedPayloads();
    // The console hands over the menu, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<QMenu> menu(rig.console()->createContextMenu(QPoint(5, 5)));
    QAction *print = nullptr, *erase = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Print Crash Log"))
            print = action;
        if (action->text() == QLatin1String("Erase Crash Log"))
            erase = action;
    }
    // Actions are found by their text, so renaming the menu entries breaks this test.
    QVERIFY(print && erase);
    QVERIFY(menu->actions().size() > 2); // the standard entries are kept
    print->trigger();
    erase->trigger();
    // Triggering an action only queues the send; the base records both payloads once the event
    // loop runs.
    QTRY_COMPARE(rig.sim.receivedPayloads().size(), 2);
    QCOMPARE(rig.sim.receivedPayloads().at(0), bytes({15}));
    QCOMPARE(rig.sim.receivedPayloads().at(1), bytes({16}));
    // The custom policy makes the view ask the console for this menu instead of showing Qt's
    // default menu.
    QCOMPARE(rig.text()->contextMenuPolicy(), Qt::CustomContextMenu);
}

void TestDebugTab::maintenanceButtons()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.showTab(kDebugTab);
    rig.sim.clearReceivedPayloads();
    // Reset motors sends the single byte 21.
    rig.find<QPushButton>("b_reset_motors")->click();
    rig.find<QPushButton>("b_test_fans")->click();
    // Waits until the base has turned the fan on, so that the second click goes out after the
    // first has been handled.
    QTRY_VERIFY(rig.sim.model().fanOn());
    rig.find<QPushButton>("b_test_fans")->click();
    QTRY_COMPARE(rig.sim.receivedPayloads().size(), 3);
    QCOMPARE(rig.sim.receivedPayloads().at(0), bytes({21}));
    // The fan test toggles: 13 with 1 turns the fan on, 13 with 0 turns it off.
    QCOMPARE(rig.sim.receivedPayloads().at(1), bytes({13, 1}));
    QCOMPARE(rig.sim.receivedPayloads().at(2), bytes({13, 0}));
}

void TestDebugTab::logDataWritesSamples()
{
    Rig rig;
    QVERIFY(rig.connect());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("samples.csv"));
    // Directs the samples into the temporary directory; the file is named in the status bar.
    rig.comm.setSampleFileName(file);
    rig.showTab(kDebugTab);
    rig.find<QPushButton>("b_logdata")->click();
    QVERIFY(rig.window->statusBar()->currentMessage().contains(file));
    QTRY_VERIFY(rig.sim.model().sampling());
    // More than 200 bytes shows that several samples were written, not just the start.
    QTRY_VERIFY(QFileInfo(file).size() > 200);
    rig.find<QPushButton>("b_logdata")->click();
    QTRY_VERIFY(!rig.sim.model().sampling());
    QVERIFY(rig.window->statusBar()->currentMessage().contains(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readLine();
    // Each sample line is a number, then x= and y= fields and more, ending in CRLF.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+,x=-?\\d+,y=-?\\d+,.*\\r\\n$"))
                 .match(QString::fromLatin1(first))
                 .hasMatch(),
        first.constData());

    // A file that cannot be written is said so.
    rig.comm.setSampleFileName(dir.filePath(QStringLiteral("no/such/dir/samples.csv")));
    // An unwritable path: the start is refused and the status bar says so.
    rig.find<QPushButton>("b_logdata")->click();
    QVERIFY(rig.window->statusBar()->currentMessage().startsWith(QStringLiteral("Cannot write")));
    // Second click puts the button back in its off state before the next case.
    rig.find<QPushButton>("b_logdata")->click();

    // A disk that fills up while logging: the log stops, the button follows, the bar says why.
    rig.comm.setSampleFileName(file);
    auto *logData = rig.find<QPushButton>("b_logdata");
    {
        // Scoped: writes past 1000 bytes fail only inside this block, and the limit is lifted when
        // it ends.
        FileSizeLimit limit(1000);
        QVERIFY(limit.isActive());
        // The failed write logs a warning; it is declared here so it does not count as unexpected
        // output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot write the data log"));
        logData->click();
        QVERIFY(logData->isChecked());
        // The window unchecks the button itself when the write fails.
        QTRY_VERIFY(!logData->isChecked());
    }
    QCOMPARE(rig.window->statusBar()->currentMessage(),
        QStringLiteral("Data log failed: cannot write %1 (File too large); logging stopped")
            .arg(file));
    QTRY_VERIFY(!rig.sim.model().sampling());
    // The file keeps exactly the 1000 bytes the limit allowed.
    QCOMPARE(QFileInfo(file).size(), 1000);
}

void TestDebugTab::autoCalibrationWidensTheRanges()
{
    Rig rig;
    QVERIFY(rig.connect());
    // A non-zero gain, so the test can see it saved, set to 0 and later restored.
    rig.config.set_master_gain(80);
    rig.sim.sendPayload(Telemetry().raw(2000, 1000).bytes);
    // Waits until the window holds the raw position, so the calibration starts from 2000 and 1000.
    QTRY_COMPARE(rig.data.raw_x(), int16_t(2000));
    rig.sim.clearReceivedPayloads();

    answerer->expectMessageBox(QMessageBox::Ok);
    rig.find<QPushButton>("b_autocal")->click();
    // The box is shown and answered within the click, before click() returns.
    QCOMPARE(answerer->pending(), 0);
    QVERIFY(answerer->answered().value(0).startsWith(
        QStringLiteral("Starting autocalibration: Before starting calibration, Master Gain")));
    // The box names the buttons to use as the window labels them.
    {
        const QList<QAbstractButton *> buttons = rig.window->findChildren<QAbstractButton *>();
        // Every quoted name in the box text must be the text of some button in the window, and at
        // least three are named.
        QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\"([^\"]+)\""))
                                                 .globalMatch(answerer->answered().value(0));
        int named = 0;
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            QVERIFY2(std::any_of(buttons.cbegin(), buttons.cend(),
                         [&name](QAbstractButton *b) { return b->text() == name; }),
                qPrintable(name));
            ++named;
        }
        QVERIFY(named >= 3);
    }
    QCOMPARE(rig.config.master_gain(), uint8_t(0));
    // The gain to put back when the calibration ends.
    QCOMPARE(rig.window->autoCalibration()->savedMasterGain(), uint8_t(80));
    // Sent with zero gain.
    QTRY_COMPARE(rig.received(wire::MsgApplyConfig).size(), 1);
    QTRY_COMPARE(rig.sim.model().activeField("master_gain"), 0);
    // Each range starts as the single current raw point, min equal to max.
    QCOMPARE(rig.config.x_angle_min(), int16_t(2000));
    QCOMPARE(rig.config.x_angle_max(), int16_t(2000));
    QCOMPARE(rig.config.y_angle_min(), int16_t(1000));
    QCOMPARE(rig.config.y_angle_max(), int16_t(1000));
    QVERIFY(rig.window->statusBar()->currentMessage().startsWith(
        QStringLiteral("Autocalibrate in progress!")));

    // Every raw position counts, not only the drawn ones.
    const int sweep[][2] = {{1500, 900}, {2600, 1200}, {1800, 700}, {2100, 1000}};
    for (const auto &p : sweep)
        rig.sim.sendPayload(Telemetry().raw(p[0], p[1]).bytes);
    // All four payloads are handled once raw_x shows the last one.
    QTRY_COMPARE(rig.data.raw_x(), int16_t(2100));
    QCOMPARE(rig.config.x_angle_min(), int16_t(1500));
    QCOMPARE(rig.config.x_angle_max(), int16_t(2600));
    QCOMPARE(rig.config.y_angle_min(), int16_t(700));
    QCOMPARE(rig.config.y_angle_max(), int16_t(1200));
    QCOMPARE(rig.received(wire::MsgApplyConfig).size(), 1); // nothing sent meanwhile

    // Second click ends the calibration and restores the gain in the local record.
    rig.find<QPushButton>("b_autocal")->click();
    QCOMPARE(rig.config.master_gain(), uint8_t(80));
    QVERIFY(rig.window->statusBar()->currentMessage().startsWith(
        QStringLiteral("Autocalibrate finished.")));
    // A point outside the ranges, -100 and 5000, after the end.
    rig.sim.sendPayload(Telemetry().raw(-100, 5000).bytes);
    QTRY_COMPARE(rig.data.raw_x(), int16_t(-100));
    QCOMPARE(rig.config.x_angle_min(), int16_t(1500)); // no longer widening
    QTest::qWait(50);
    // Waits, then still only the one configuration from the start: ending sends nothing.
    QCOMPARE(rig.received(wire::MsgApplyConfig).size(), 1);
}

void TestDebugTab::autoCalibrationWithZeroGainWritesNothing()
{
    Rig rig;
    QVERIFY(rig.connect());
    // Gain already zero: neither starting nor ending may write it.
    rig.config.set_master_gain(0);
    int writes = 0;
    // Counts writes to the gain through its change signal.
    connect(&rig.config, &DeviceConfig::master_gainChanged, [&writes] { ++writes; });
    answerer->expectMessageBox(QMessageBox::Ok);
    // The first click asks and starts, the second ends; both run within their clicks.
    rig.find<QPushButton>("b_autocal")->click();
    rig.find<QPushButton>("b_autocal")->click();
    QCOMPARE(writes, 0);
    QCOMPARE(rig.config.master_gain(), uint8_t(0));
}

void TestDebugTab::closingDuringAutoCalibrationKeepsTheGain()
{
    Rig rig;
    QVERIFY(rig.connect());
    rig.config.set_master_gain(80);
    answerer->expectMessageBox(QMessageBox::Ok);
    rig.find<QPushButton>("b_autocal")->click();
    QCOMPARE(rig.config.master_gain(), uint8_t(0));
    // Cancelling the close question leaves the sweep running, gain still at zero.
    answerer->expectMessageBox(QMessageBox::Cancel);
    // close() returns false when the close is refused.
    QVERIFY(!rig.window->close());
    QVERIFY(rig.window->autoCalibration()->isSweeping());
    QVERIFY(rig.find<QPushButton>("b_autocal")->isChecked());
    QCOMPARE(rig.config.master_gain(), uint8_t(0));
    // The sweep changed the record: the close question comes; discard closes.
    answerer->expectMessageBox(QMessageBox::Discard);
    QVERIFY(rig.window->close());
    // Closing ends the sweep and puts the gain saved at the start back into the record.
    QCOMPARE(rig.config.master_gain(), uint8_t(80));
    QVERIFY(!rig.window->autoCalibration()->isSweeping());
}

void TestDebugTab::forceSweepRunsAndCancels()
{
    // This Rig's base sends telemetry on its own at rate 200.
    Rig rig(200);
    QVERIFY(rig.connect());
    // Shortens the sweep's waits to a hundredth, so a full run fits in the test's time.
    rig.comm.setCalibrationTimeScale(0.01);
    rig.showTab(kDebugTab);

    // Refused question: nothing is sent.
    rig.sim.clearReceivedPayloads();
    // A Cancel answer to the confirmation box: the sweep never starts.
    answerer->expectMessageBox(QMessageBox::Cancel);
    rig.find<QPushButton>("b_force_sweep")->click();
    QTest::qWait(50);
    QCOMPARE(rig.received(wire::MsgCalibration).size(), 0);

    // A full run: every step shown, two fits at the end.
    QList<int> steps;
    // Collects each step number reported while the sweep runs.
    auto progress = connect(&rig.comm, &TavikComm::calibrationProgress,
        [&steps](int step, int, const QString &) { steps << step; });
    answerer->expectMessageBox(QMessageBox::Yes);
    // The click returns only when the sweep has ended, so every step has been reported once it
    // returns.
    rig.find<QPushButton>("b_force_sweep")->click();
    disconnect(progress);
    // One report per step, the last one carrying the step count itself.
    QCOMPARE(steps.size(), TavikComm::kCalibrationSteps);
    QCOMPARE(steps.last(), TavikComm::kCalibrationSteps);
    CalibrationSweepDialog *dialog = rig.console()->sweepDialog();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->stepText(), QStringLiteral("Done"));
    QCOMPARE(dialog->progressBar()->value(), TavikComm::kCalibrationSteps);
    QVERIFY2(dialog->resultText().contains(QStringLiteral("Y axis fit"))
            && dialog->resultText().contains(QStringLiteral("X axis fit")),
        qPrintable(dialog->resultText()));
    // In units a person reads: percent of full force, one decimal.
    QVERIFY2(dialog->resultText().contains(QRegularExpression(
                 QStringLiteral("X axis fit: -?\\d+\\.\\d % of full force at full deflection, "
                                "-?\\d+\\.\\d % at the centre"))),
        qPrintable(dialog->resultText()));
    // A full run sends 24 calibration messages in all.
    QTRY_COMPARE(rig.received(wire::MsgCalibration).size(), 24);
    // The dialog button closes it once the run is done.
    dialog->button()->click();
    QVERIFY(!dialog->isVisible());

    // Cancelled at step 5: no further settings.
    rig.sim.clearReceivedPayloads();
    auto cancel = connect(
        &rig.comm, &TavikComm::calibrationProgress, [dialog](int step, int, const QString &) {
            // Queued with a zero timer rather than clicked inside the signal, so the cancel
            // arrives from the event loop after step 5 has been reported.
            if (step == 5)
                QTimer::singleShot(0, dialog->button(), &QPushButton::click);
        });
    answerer->expectMessageBox(QMessageBox::Yes);
    rig.find<QPushButton>("b_force_sweep")->click();
    disconnect(cancel);
    QVERIFY(!rig.comm.isCalibrating());
    QVERIFY(dialog->stepText().startsWith(QStringLiteral("Cancelled")));
    // Waits so that a setting sent after the cancel would have reached the base; only the five
    // from steps 1 to 5 are there.
    QTest::qWait(100);
    QCOMPARE(rig.received(wire::MsgCalibration).size(), 5);
    // A cancelled run shows no fit results.
    QVERIFY(dialog->resultText().isEmpty());
    dialog->button()->click();
}

void TestDebugTab::burstIsDrawnAtTheScreensPace()
{
    Rig rig;
    QVERIFY(rig.connect());
    // With the settings tab shown, the axis view is painted and the Debug tab is not.
    rig.showTab(kSettingsTab);
    auto *view = rig.find<AxisView>("axisView");
    QLabel *xLabel = rig.panel()->valueLabel(QStringLiteral("x"));
    // A low window scrolls the live column: bring the view into sight first.
    if (auto *live = rig.find<QScrollArea>("live_scroll"))
        live->ensureWidgetVisible(view);
    // Counts paint events on the view's viewport and on the x label.
    PaintCounter viewPaints(view->viewport());
    PaintCounter labelPaints(xLabel);
    QTest::qWait(100);
    // Zeroed after a short wait, so paints from showing the window are not counted.
    viewPaints.paints = 0;
    labelPaints.paints = 0;
    const int framesBefore = rig.panel()->pacer()->frameCount();

    constexpr int kMessages = 5000;
    int received = 0;
    connect(&rig.comm, &TavikComm::dataPacketReceived, [&received] { ++received; });
    // As fast as the pseudo-terminal takes them: a few kilobytes at a time (more would only
    // wait in the terminal's buffer).
    constexpr int kChunk = 40;
    for (int i = 1; i <= kMessages; ++i) {
        // x = i % 4000 and y = -(i % 3000), and the button bits carry i, so the final values are
        // known.
        rig.sim.sendPayload(Telemetry().xy(i % 4000, -(i % 3000)).put(54, quint64(i), 8).bytes);
        if (i % kChunk == 0)
            QVERIFY(QTest::qWaitFor([&received, i] { return received >= i; }, 10000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(received, kMessages, 10000);
    QTest::qWait(100);

    const int frames = rig.panel()->pacer()->frameCount() - framesBefore;
    // However long the burst took, one frame covered many messages.
    QVERIFY2(frames > 0 && frames * 10 < kMessages, qPrintable(QString::number(frames)));
    // At most one paint per frame, plus two for slack.
    QVERIFY2(viewPaints.paints <= frames + 2, qPrintable(QString::number(viewPaints.paints)));
    QVERIFY2(labelPaints.paints <= frames + 2, qPrintable(QString::number(labelPaints.paints)));
    // The last values are shown.
    QTRY_COMPARE(
        xLabel->text(), QStringLiteral("%1").arg(kMessages % 4000, 4, 10, QLatin1Char('0')));
    const QPointF expected
        = view->chartPosition((kMessages % 4000) / 4096.0, -(kMessages % 3000) / 4096.0);
    QVERIFY(std::fabs(view->positionDotPos().x() - expected.x()) < 0.5);
    QVERIFY(std::fabs(view->positionDotPos().y() - expected.y()) < 0.5);
    for (int b = 0; b < 64; ++b)
        QCOMPARE(rig.panel()->rawButton(b)->isChecked(), bool((quint64(kMessages) >> b) & 1));
}

void TestDebugTab::hiddenTabIsNotPainted()
{
    Rig rig;
    QVERIFY(rig.connect());
    // The settings tab hides the Debug tab, where the effect list and message view live.
    rig.showTab(kSettingsTab);
    auto *list = rig.find<QListView>("effects_list");
    PaintCounter listPaints(list->viewport());
    PaintCounter textPaints(rig.text()->viewport());
    QTest::qWait(50);
    for (int i = 0; i < 50; ++i) {
        // Ids cycle through 1 to 5, so the list settles at five rows while fifty reports and fifty
        // lines of text arrive.
        rig.sim.sendPayload(effectReport(1 + i % 5, 8));
        rig.sim.sendPayload(QByteArray("\0hello\n", 7));
    }
    QTRY_COMPARE(rig.effects.rowCount(), 5);
    QTest::qWait(100);
    // Updates to the hidden views cause no paint at all.
    QCOMPARE(listPaints.paints, 0);
    QCOMPARE(textPaints.paints, 0);

    // Shown: drawn.
    rig.showTab(kDebugTab);
    // Shown again, both are drawn with the text and rows that built up meanwhile.
    QTRY_VERIFY(listPaints.paints > 0);
    QTRY_VERIFY(textPaints.paints > 0);

    // The whole window minimised: telemetry keeps the record current, nothing is drawn.
    auto *view = rig.find<AxisView>("axisView");
    QLabel *xLabel = rig.panel()->valueLabel(QStringLiteral("x"));
    // A low window scrolls the live column: bring the view into sight first.
    if (auto *live = rig.find<QScrollArea>("live_scroll"))
        live->ensureWidgetVisible(view);
    PaintCounter viewPaints(view->viewport());
    PaintCounter labelPaints(xLabel);
    // Waits after minimising so the change has taken effect before the counts start.
    rig.window->showMinimized();
    QTest::qWait(100);
    viewPaints.paints = 0;
    labelPaints.paints = 0;
    const int frames = rig.panel()->pacer()->frameCount();
    const int numberFrames = rig.panel()->numberPacer()->frameCount();
    int received = 0;
    connect(&rig.comm, &TavikComm::dataPacketReceived, [&received] { ++received; });
    for (int i = 1; i <= 20; ++i)
        rig.sim.sendPayload(Telemetry().xy(100 * i, -50 * i).bytes);
    QTRY_COMPARE(received, 20);
    QTest::qWait(150);
    // The record is kept current while the window is minimised.
    QCOMPARE(rig.data.x(), int16_t(2000));
    // Neither pacer runs a frame while the window is minimised, for the drawing or for the
    // numbers.
    QCOMPARE(rig.panel()->pacer()->frameCount(), frames);
    QCOMPARE(rig.panel()->numberPacer()->frameCount(), numberFrames);
    QCOMPARE(viewPaints.paints, 0);
    QCOMPARE(labelPaints.paints, 0);

    // Restored: the latest values, drawn once more rather than once per message.
    rig.window->showNormal();
    QTRY_COMPARE(xLabel->text(), QStringLiteral("2000"));
    QTRY_VERIFY(viewPaints.paints > 0);
    // The dot shows the last position, 2000/4096 and -1000/4096.
    const QPointF expected = view->chartPosition(2000 / 4096.0, -1000 / 4096.0);
    QVERIFY(std::fabs(view->positionDotPos().x() - expected.x()) < 0.5);
    QVERIFY(std::fabs(view->positionDotPos().y() - expected.y()) < 0.5);
    // Restoring takes at most two frames rather than one per message received while hidden.
    QVERIFY(rig.panel()->pacer()->frameCount() - frames <= 2);
}

// QTEST_MAIN creates the application object for a test that needs widgets and runs every private
// slot in order.
QTEST_MAIN(TestDebugTab)
#include "tst_debugtab.moc"
