// While the base streams, the serial port manager reads the port on a timer instead of at every
// burst. Nothing may be lost or reordered by that, a handler's nested wait must still be woken
// by its reply, a port that fails mid-stream must still be noticed, and a quiet port must be
// answered at once again when the stream stops.

#include "linkpeer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace linkpeer;

// Packet 0x20 makes the handler wait for packet 0x21, as a request sent from a handler does;
// packet 0x30 makes it run a local loop until packet 0x31 has arrived, as a modal box does.
class WaitingManager : public RecordingManager
{
public:
    QByteArray nestedReply;
    qint64 nestedWaitMs = -1;
    bool pacedWhenAsked = false;
    // Whether the timer still did the reading 20 ms into the wait (the port must wake it: in a
    // handler, the pacing timer's own tick is the one waiting).
    bool pacedWhileWaiting = true;

    // Waits as the handler would, from wherever it is called.
    void wait(int type)
    {
        pacedWhenAsked = isReadingPaced();
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(20, [this] { pacedWhileWaiting = isReadingPaced(); });
        if (type == 0x20) {
            nestedReply = waitForReply(0x21, 5000);
        } else {
            QEventLoop loop;
            m_loop = &loop;
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
            m_loop = nullptr;
        }
        nestedWaitMs = clock.elapsed();
    }

protected:
    void handlePacket(uint8_t *data, int length) override
    {
        RecordingManager::handlePacket(data, length);
        if (length < 1)
            return;
        if (data[0] == 0x20 || data[0] == 0x30)
            wait(data[0]);
        else if (data[0] == 0x31 && m_loop) {
            nestedReply = packets.last();
            m_loop->quit();
        }
    }

private:
    QEventLoop *m_loop = nullptr;
};

// Telemetry-like packets numbered from 0, as a base sends them: one frame a millisecond.
QList<QByteArray> numbered(int count)
{
    QList<QByteArray> payloads;
    for (int i = 0; i < count; ++i)
        payloads.append(QByteArray::fromHex("0a") + QByteArray::number(i));
    return payloads;
}

// A frame and the pause after it.
struct Timed
{
    QByteArray frame;
    int pauseMs = 1;
};

// Writes each frame in its own write, then pauses (a millisecond, as a base sends), on a thread
// of its own so that the test's event loop runs meanwhile; then runs atEnd on that thread.
class Streamer
{
public:
    Streamer(int master, std::vector<Timed> frames, std::function<void()> atEnd = {})
        : m_thread([master, frames = std::move(frames), atEnd = std::move(atEnd), this] {
            for (const Timed &f : frames) {
                if (m_stop)
                    break;
                writeAll(master, f.frame);
                std::this_thread::sleep_for(std::chrono::milliseconds(f.pauseMs));
            }
            if (atEnd && !m_stop)
                atEnd();
            m_done = true;
        })
    {
    }
    ~Streamer()
    {
        m_stop = true;
        m_thread.join();
    }
    bool isDone() const { return m_done; }

private:
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_done {false};
    std::thread m_thread;
};

std::vector<Timed> framesOf(const QList<QByteArray> &payloads)
{
    std::vector<Timed> frames;
    for (const QByteArray &p : payloads)
        frames.push_back({frame(p)});
    return frames;
}

} // namespace

class TestPacedReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void streamIsReadPacedWithoutLossAndQuietPortAnsweredAtOnce();
    void waitDuringStreamIsWokenByItsReply_data();
    void waitDuringStreamIsWokenByItsReply();
    void portLostDuringStreamIsNoticed();

private:
    Pty m_pty;
};

void TestPacedReading::init()
{
    initPeer();
    QVERIFY(m_pty.open());
}

void TestPacedReading::cleanup()
{
    m_pty.close();
}

void TestPacedReading::streamIsReadPacedWithoutLossAndQuietPortAnsweredAtOnce()
{
    RecordingManager manager;
    QVERIFY(connectTo(manager, m_pty));
    QVERIFY(!manager.isReadingPaced());

    const QList<QByteArray> payloads = numbered(400);
    bool sawPaced = false;
    {
        Streamer streamer(m_pty.master, framesOf(payloads));
        QDeadlineTimer deadline(20000);
        while (!streamer.isDone() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            sawPaced = sawPaced || manager.isReadingPaced();
        }
        QVERIFY(streamer.isDone());
    }
    QVERIFY(sawPaced);
    QTRY_COMPARE(manager.packets.size(), payloads.size());
    QCOMPARE(manager.packets, payloads);

    // The stream has stopped: the next tick finds nothing and hands the port back.
    QTRY_VERIFY(!manager.isReadingPaced());
    // A lone packet now arrives as the port signals it, not at a timer's pace.
    const QByteArray lone = QByteArray::fromHex("0b01");
    QVERIFY(writeAll(m_pty.master, frame(lone)));
    QTRY_COMPARE(manager.packets.size(), payloads.size() + 1);
    QCOMPARE(manager.packets.last(), lone);
    QVERIFY(!manager.isReadingPaced());
}

void TestPacedReading::waitDuringStreamIsWokenByItsReply_data()
{
    QTest::addColumn<bool>("inHandler");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("reply awaited by a handler")
        << true << QByteArray::fromHex("2001") << QByteArray::fromHex("21aa");
    QTest::newRow("local loop in a handler")
        << true << QByteArray::fromHex("3001") << QByteArray::fromHex("31bb");
    QTest::newRow("reply awaited by a caller")
        << false << QByteArray() << QByteArray::fromHex("21cc");
}

void TestPacedReading::waitDuringStreamIsWokenByItsReply()
{
    QFETCH(bool, inHandler);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    WaitingManager manager;
    QVERIFY(connectTo(manager, m_pty));

    // A stream, then (for a handler) its request and a pause, then the reply amid more stream.
    const QList<QByteArray> before = numbered(100);
    std::vector<Timed> frames = framesOf(before);
    if (inHandler)
        frames.push_back({frame(request), 60});
    frames.push_back({frame(reply)});
    const std::vector<Timed> after = framesOf(numbered(50));
    frames.insert(frames.end(), after.begin(), after.end());
    Streamer streamer(m_pty.master, frames);
    if (inHandler) {
        QTRY_VERIFY_WITH_TIMEOUT(manager.nestedWaitMs >= 0, 10000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(manager.isReadingPaced(), 5000);
        manager.wait(0x20);
    }
    QVERIFY(manager.pacedWhenAsked);
    QVERIFY(!manager.pacedWhileWaiting);
    QCOMPARE(manager.nestedReply, reply);
    QVERIFY2(manager.nestedWaitMs < 4000,
        qPrintable(QStringLiteral("the reply took %1 ms").arg(manager.nestedWaitMs)));
    if (inHandler) {
        QCOMPARE(manager.packets.mid(0, before.size()), before);
        QCOMPARE(manager.packets.at(before.size()), request);
        QCOMPARE(manager.packets.at(before.size() + 1), reply);
    }
}

void TestPacedReading::portLostDuringStreamIsNoticed()
{
    RecordingManager manager;
    QVERIFY(connectTo(manager, m_pty));
    QSignalSpy lost(&manager, &SerialPortManager::connectedChanged);

    // The base goes away mid-stream: its end closes right after its last frame.
    Streamer streamer(m_pty.master, framesOf(numbered(1000)), [this] { m_pty.close(); });
    QTRY_VERIFY_WITH_TIMEOUT(manager.isReadingPaced(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!lost.isEmpty(), 10000);
    QCOMPARE(lost.first().at(0).toBool(), false);
    QVERIFY(!manager.isConnected());
    QVERIFY(!manager.isReadingPaced());
}

QTEST_MAIN(TestPacedReading)
#include "tst_pacedreading.moc"
