// The endpoint against tavik-sim streaming at 1 kHz while the link is lost again and again, in
// random turns: the pty pulled and plugged in again by the same simulator (--commands), the
// simulator ended cleanly (its pty closed) or killed outright, then restarted on the same link
// path. Configurations are applied, and sometimes stored, in between. Each reconnection, from
// the moment the link path exists again to connectedChanged(true), must take at most 1.1 s (the
// port is checked once a second) in the short form; the long form reports the slow ones. After it,
// the configuration the endpoint read must be the simulator's: the last one applied after a pull,
// its flash file after a restart. The endpoint must not hold more files open than before.
//
// TAVIK_SOAK_LOSSES (default 20) or TAVIK_SOAK_SECONDS (tools/soak.sh: the long form) set the
// length. Figures go to the log as "soak:" lines: reconnection times, resident memory and open
// descriptors; tools/soak.sh judges them.

#include "configimage.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "effectlistmodel.h"
#include "firmwaremodel.h"
#include "tavikcomm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Generous bounds for a loaded machine; the figures that matter are printed.
constexpr int kWaitMs = 20000;
// The port is checked once a second; what is left covers opening it.
constexpr qint64 kReconnectLimitMs = 1100;

enum class Loss { Unplug, EndSim, KillSim };

// Wall-clock time in nanoseconds: the clock file times are stamped with.
qint64 wallNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// When the link at path was made (its own change time), or -1. The kernel stamps files with a
// clock that lags by up to a tick, so times measured from here err on the long side, however
// late the test itself notices the link.
qint64 linkMadeNs(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}

QString simBinary()
{
    const QString fromBuild
        = qEnvironmentVariable("TAVIK_BUILD_DIR") + QStringLiteral("/sim/tavik-sim");
    if (QFileInfo::exists(fromBuild))
        return fromBuild;
    return QStringLiteral(TAVIK_SIM_BINARY);
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// The record a configuration image decodes to, as an image again: equal records give equal
// images.
QByteArray canonical(const QByteArray &image)
{
    DeviceConfig config;
    if (applyConfigImage(
            config, reinterpret_cast<const uint8_t *>(image.constData()), size_t(image.size()))
        != ImageCheck::Ok)
        return QByteArray("not a configuration image");
    return buildConfigImage(config);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestLinkSoak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void lossesAndReconnections();

private:
    bool startSim();
    void stopSim(bool kill);
    bool command(const char *line);
    bool readSlavePath();

    QTemporaryDir m_dir;
    QString m_link;
    QString m_flash;
    QProcess m_sim;
};

void TestLinkSoak::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_link = m_dir.filePath(QStringLiteral("tavik"));
    m_flash = m_dir.filePath(QStringLiteral("flash.bin"));
    registerConfigMetaTypes();
    // Thousands of commands and connections: keep the debug lines out of the log.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

void TestLinkSoak::cleanup()
{
    if (m_sim.state() != QProcess::NotRunning)
        stopSim(true);
}

bool TestLinkSoak::startSim()
{
    m_sim.setProgram(simBinary());
    m_sim.setArguments({QStringLiteral("--link"), m_link, QStringLiteral("--rate"),
        QStringLiteral("1000"), QStringLiteral("--flash"), m_flash, QStringLiteral("--commands")});
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    m_sim.setProcessEnvironment(environment);
    m_sim.start();
    return m_sim.waitForStarted(kWaitMs) && readSlavePath();
}

bool TestLinkSoak::readSlavePath()
{
    // Each slave path is printed once the link points at it.
    QElapsedTimer t;
    t.start();
    while (!m_sim.canReadLine() && t.elapsed() < kWaitMs)
        m_sim.waitForReadyRead(50);
    return m_sim.canReadLine() && !m_sim.readLine().trimmed().isEmpty();
}

void TestLinkSoak::stopSim(bool kill)
{
    ::kill(pid_t(m_sim.processId()), kill ? SIGKILL : SIGTERM);
    m_sim.waitForFinished(kWaitMs);
}

bool TestLinkSoak::command(const char *line)
{
    return m_sim.write(line) == qint64(qstrlen(line)) && m_sim.waitForBytesWritten(kWaitMs);
}

void TestLinkSoak::lossesAndReconnections()
{
    const int seconds = qEnvironmentVariableIntValue("TAVIK_SOAK_SECONDS");
    const int losses = seconds > 0 ? INT_MAX
                                   : std::max(1,
                                       qEnvironmentVariableIsSet("TAVIK_SOAK_LOSSES")
                                           ? qEnvironmentVariableIntValue("TAVIK_SOAK_LOSSES")
                                           : 20);
    const quint32 seed = 18;
    QRandomGenerator random(seed);

    DataPacket data;
    DeviceConfig config;
    EffectListModel effects;
    TavikComm comm(&config, &data, &effects);
    QSignalSpy received(&comm, &TavikComm::configReceived);
    QSignalSpy texts(&comm, &TavikComm::textDataReceived);
    auto sawText = [&texts](const QString &line) {
        for (const QList<QVariant> &args : std::as_const(texts))
            if (args.at(0).toString() == line)
                return true;
        return false;
    };
    qint64 connectedNs = 0;
    QObject::connect(&comm, &SerialPortManager::connectedChanged, [&connectedNs](bool up) {
        if (up)
            connectedNs = wallNs();
    });

    QVERIFY(startSim());
    comm.setPortOverride(m_link);
    comm.start();
    QTRY_VERIFY_WITH_TIMEOUT(received.count() >= 1, kWaitMs);
    // A first store, so that the simulator always restarts from a flash file.
    texts.clear();
    QVERIFY(comm.storeConfig());
    QTRY_VERIFY_WITH_TIMEOUT(sawText(QStringLiteral("Config stored\n")), kWaitMs);
    QByteArray applied = buildConfigImage(config);
    QByteArray stored = applied;

    const int fdsAtStart = openDescriptors();
    // Memory is compared from after the first few reconnections on, when the caches that one
    // connection fills are in place.
    const int warmUp = seconds > 0 ? 5 : 0;
    qint64 rssAtStart = residentKiB();

    QVector<qint64> reconnectMs;
    int lossCounts[3] = {};
    QElapsedTimer total;
    total.start();
    int packetsSeen = 0;
    QObject::connect(&comm, &TavikComm::dataPacketReceived, [&packetsSeen] { ++packetsSeen; });
    for (int loss = 0; loss < losses; ++loss) {
        if (seconds > 0 && total.elapsed() > qint64(seconds) * 1000)
            break;
        if (loss == warmUp) {
            rssAtStart = residentKiB();
            qInfo("soak: seed %u, %d open descriptors, %lld KiB resident after %d losses", seed,
                fdsAtStart, rssAtStart, warmUp);
        }
        // Stream for a while, with a configuration applied (and sometimes stored) meanwhile.
        const int before = packetsSeen;
        config.set_master_gain(uint8_t(random.bounded(1, 101)));
        texts.clear();
        QVERIFY(comm.sendConfig());
        QTRY_VERIFY_WITH_TIMEOUT(sawText(QStringLiteral("Config applied\n")), kWaitMs);
        applied = buildConfigImage(config);
        if (random.bounded(2) == 0) {
            texts.clear();
            QVERIFY(comm.storeConfig());
            QTRY_VERIFY_WITH_TIMEOUT(sawText(QStringLiteral("Config stored\n")), kWaitMs);
            stored = applied;
        }
        QTest::qWait(int(random.bounded(50, 400)));
        QVERIFY2(packetsSeen > before, "no telemetry between two losses");

        // Break the link; the endpoint notices.
        const Loss kind = Loss(random.bounded(3));
        ++lossCounts[int(kind)];
        if (kind == Loss::Unplug)
            QVERIFY(command("unplug\n"));
        else
            stopSim(kind == Loss::KillSim);
        QTRY_VERIFY_WITH_TIMEOUT(!comm.isConnected(), kWaitMs);
        // An edit while the base is away, which the configuration read afterwards replaces.
        config.set_master_gain(uint8_t(config.master_gain() ^ 0x80));
        QTest::qWait(int(random.bounded(0, 300)));

        // Restore it and wait for the configuration to be read again.
        received.clear();
        connectedNs = 0;
        if (kind == Loss::Unplug)
            QVERIFY(command("plug\n") && readSlavePath());
        else
            QVERIFY(startSim());
        const qint64 restoredNs = linkMadeNs(m_link);
        QVERIFY(restoredNs > 0);
        QTRY_VERIFY_WITH_TIMEOUT(comm.isConnected() && received.count() >= 1, kWaitMs);
        QVERIFY(connectedNs >= restoredNs);
        const qint64 ms = (connectedNs - restoredNs) / 1000000;
        reconnectMs.append(ms);
        // The long form judges memory and descriptors; its slow reconnections are a figure.
        QVERIFY2(seconds > 0 || ms <= kReconnectLimitMs,
            qPrintable(QStringLiteral("loss %1 (%2): reconnected %3 ms after the link was back")
                           .arg(loss)
                           .arg(kind == Loss::Unplug      ? "pty pulled"
                                   : kind == Loss::EndSim ? "simulator ended"
                                                          : "simulator killed")
                           .arg(ms)));
        // A pulled pty leaves the simulator as it was; a restarted one starts from its flash.
        const QByteArray flash = readFile(m_flash);
        QCOMPARE(flash.size(), kConfigImageSize);
        QCOMPARE(canonical(flash), stored);
        QCOMPARE(buildConfigImage(config), kind == Loss::Unplug ? applied : stored);
        QVERIFY(!config.parametersModified());
        applied = buildConfigImage(config);
        // Nothing left open from the previous connection.
        QCOMPARE(openDescriptors(), fdsAtStart);
    }

    const qint64 rssAtEnd = residentKiB();
    QVector<qint64> sorted = reconnectMs;
    std::sort(sorted.begin(), sorted.end());
    const qint64 slow = std::count_if(
        sorted.begin(), sorted.end(), [](qint64 ms) { return ms > kReconnectLimitMs; });
    qInfo("soak: %d losses in %lld s (%d pty pulled, %d simulator ended, %d killed), "
          "reconnection median %lld ms, max %lld ms, %lld over %lld ms",
        int(sorted.size()), total.elapsed() / 1000, lossCounts[0], lossCounts[1], lossCounts[2],
        sorted.isEmpty() ? 0 : sorted[sorted.size() / 2], sorted.isEmpty() ? 0 : sorted.last(),
        slow, kReconnectLimitMs);
    qInfo("soak: %d open descriptors, %lld KiB resident at end (%+.1f %%)", openDescriptors(),
        rssAtEnd,
        rssAtStart > 0 ? 100.0 * double(rssAtEnd - rssAtStart) / double(rssAtStart) : 0.0);
    QVERIFY(!sorted.isEmpty());
    stopSim(false);
}

QTEST_GUILESS_MAIN(TestLinkSoak)
#include "tst_linksoak.moc"
