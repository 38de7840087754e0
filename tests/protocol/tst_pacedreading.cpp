// While the base streams, the serial port manager reads the port on a timer instead of at every
// burst. Nothing may be lost or reordered by that, a handler's nested wait must still be woken
// by its reply, a port that fails mid-stream must still be noticed, and a quiet port must be
// answered at once again when the stream stops.

#include "linkpeer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using namespace linkpeer;

// Packet 0x20 makes the handler wait for packet 0x21, as a request sent from a handler does.
class WaitingManager : public RecordingManager
{
public:
    QByteArray nestedReply;
    qint64 nestedWaitMs = -1;
    bool pacedWhenAsked = false;
    // Whether the timer still did the reading while the handler waited (it cannot: its tick
    // is the one waiting).
    bool pacedWhileWaiting = true;

protected:
    void handlePacket(uint8_t *data, int length) override
    {
        RecordingManager::handlePacket(data, length);
        if (length >= 1 && data[0] == 0x20) {
            pacedWhenAsked = isReadingPaced();
            QElapsedTimer clock;
            clock.start();
            QTimer::singleShot(20, [this] { pacedWhileWaiting = isReadingPaced(); });
            nestedReply = waitForReply(0x21, 5000);
            nestedWaitMs = clock.elapsed();
        }
    }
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
    void nestedWaitDuringStreamGetsItsReply();
    void portLostDuringStreamIsNoticed();

private:
    bool connect(SerialPortManager &manager);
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

bool TestPacedReading::connect(SerialPortManager &manager)
{
    manager.setPortOverride(m_pty.slave);
    manager.start();
    return manager.isConnected();
}

void TestPacedReading::streamIsReadPacedWithoutLossAndQuietPortAnsweredAtOnce()
{
    RecordingManager manager;
    QVERIFY(connect(manager));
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

void TestPacedReading::nestedWaitDuringStreamGetsItsReply()
{
    WaitingManager manager;
    QVERIFY(connect(manager));

    // A stream, then the request, then nothing until the reply: only the port can wake the
    // handler's wait (the pacing timer does not fire while its own tick runs the wait).
    const QList<QByteArray> before = numbered(100);
    const QByteArray request = QByteArray::fromHex("2001");
    const QByteArray reply = QByteArray::fromHex("21aa");
    std::vector<Timed> frames = framesOf(before);
    frames.push_back({frame(request), 60});
    frames.push_back({frame(reply)});
    Streamer streamer(m_pty.master, frames);
    QTRY_VERIFY_WITH_TIMEOUT(manager.nestedWaitMs >= 0, 10000);
    QVERIFY(manager.pacedWhenAsked);
    QCOMPARE(manager.nestedReply, reply);
    QVERIFY2(manager.nestedWaitMs < 4000,
        qPrintable(QStringLiteral("the reply took %1 ms").arg(manager.nestedWaitMs)));
    // The port itself woke the wait: the reply did not lie unread until some other timer.
    QVERIFY(!manager.pacedWhileWaiting);
    QCOMPARE(manager.packets.mid(0, before.size()), before);
    QCOMPARE(manager.packets.at(before.size()), request);
    QCOMPARE(manager.packets.last(), reply);
}

void TestPacedReading::portLostDuringStreamIsNoticed()
{
    RecordingManager manager;
    QVERIFY(connect(manager));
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
