// The protocol endpoint against a raw pseudo-terminal: what it sends is decoded by the test's
// own frame codec and compared with fixed payloads; what it receives is written as frames
// or handed straight to its packet handler in exact-size buffers.

#include "configimage.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "effectlistmodel.h"
#include "filesizelimit.h"
#include "protocoltesting.h"
#include "tavikcomm.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace testing;

namespace {

class TestComm : public TavikComm
{
public:
    using TavikComm::TavikComm;
    // Delivers a payload from an exact-size heap buffer, so reads past it are caught.
    void inject(const QByteArray &payload)
    {
        // An empty payload still gets a one-byte block, so the pointer handed on is a real
        // allocation while the length stays 0; any byte read at or past length falls outside the
        // block.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size_t(qMax(payload.size(), 1))]);
        std::memcpy(exact.get(), payload.constData(), size_t(payload.size()));
        // The handler is called directly, skipping the port and the frame decoder, so these tests
        // need no connection and see the signals and state changes before inject() returns.
        handlePacket(exact.get(), payload.size());
    }
};

// Low byte first, then high byte; a negative value keeps its two's-complement bits, e.g. -3 gives
// FD FF and 1234 (0x04D2) gives D2 04.
QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

// Builds a type-7 sample of 19 bytes: the type, a 16-bit stamp and eight 16-bit values. A nonzero
// fill gives fill..fill+7, e.g. fill 100 gives 100..107, which the log shows as x=100 through
// fy=107; fill 0 gives eight zeros, not 0..7.
QByteArray sample(int stamp, int fill = 0)
{
    QByteArray p(1, char(7));
    p += le16(stamp);
    for (int i = 0; i < 8; ++i)
        p += le16(fill ? fill + i : 0);
    return p;
}

// Prefixes a message type to a config image; the tests use 3 for the active image and 19 for the
// stored one.
QByteArray imageMessage(uint8_t type, const QByteArray &image)
{
    return QByteArray(1, char(type)) + image;
}

// Selects the call that commands() makes; data rows carry it as an int.
enum Command {
    GetConfig,
    GetStoredConfig,
    ResetConfig,
    FanOn,
    FanOff,
    ResetMotors,
    StartSampling,
    StopSampling,
    SendConfig,
    StoreConfig,
    CrashLogPrint,
};

} // namespace

// The fixture supplies the config, data, effects, prompt recorder and temporary directory that
// each test uses.
class TestTavikComm : public QObject, protected EndpointFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void connectRequestsConfigThenFirmware();
    void disconnectNotice();
    void commands_data();
    void commands();
    void deviceText();
    void firmwareVersion();
    void telemetryAndEffects();
    void activeAndStoredConfig();
    void badSizeIsRefused();
    void wrongVersionIsRefusedAndBlocksSending();
    void truncated_data();
    void truncated();
    void sampleLineFormat();
    void sampleTimeExtension();
    void sampleFileOpenFailure();
    void sampleWriteFailure_data();
    void sampleWriteFailure();
    void spiReadAndWrite();
    void spiWriteTooLongIsRefused();
    void spiTimeout();
    void calibrationSweepWithoutMotionReportsFailure();
    void fit_data();
    void fit();

private:
    void connectComm();

    std::unique_ptr<TestComm> m_comm;
    std::unique_ptr<RawPty> m_pty;
};

void TestTavikComm::init()
{
    // The fixture's objects must exist first, because the endpoint is built on pointers to them.
    QVERIFY(makeObjects());
    m_comm = std::make_unique<TestComm>(m_config.get(), m_data.get(), m_effects.get());
    m_pty = std::make_unique<RawPty>();
    QVERIFY(m_pty->isValid());
    // Points the sample log into the per-test directory, so the log tests read a fresh file.
    m_comm->setSampleFileName(m_dir->filePath(QStringLiteral("samples.csv")));
}

void TestTavikComm::cleanup()
{
    // The endpoint goes first: it holds pointers to the fixture's objects, and dropping the
    // pseudo-terminal under a live link would run the disconnect path.
    m_comm.reset();
    m_pty.reset();
    dropObjects();
}

void TestTavikComm::connectComm()
{
    // Connects and then takes the two greeting payloads off the wire, so each test's later reads
    // see only what it caused.
    m_comm->setPortOverride(m_pty->slavePath());
    m_comm->start();
    QTRY_VERIFY(m_comm->isConnected());
    const QVector<QByteArray> greeting = m_pty->readPayloads(2);
    QCOMPARE(greeting.size(), 2);
}

void TestTavikComm::connectRequestsConfigThenFirmware()
{
    // On connect the endpoint asks for the active config (03) and then the firmware version (0c),
    // in that order, and reports the link once as text.
    QSignalSpy text(m_comm.get(), &TavikComm::textDataReceived);
    m_comm->setPortOverride(m_pty->slavePath());
    QTest::ignoreMessage(QtDebugMsg, "Get config");
    m_comm->start();
    QTRY_VERIFY(m_comm->isConnected());
    QCOMPARE(m_pty->readPayloads(2), (QVector<QByteArray> {hex("03"), hex("0c")}));
    QCOMPARE(text.count(), 1);
    QCOMPARE(text.at(0).at(0).toString(), QStringLiteral("* USB Connected\n"));
}

void TestTavikComm::disconnectNotice()
{
    connectComm();
    QSignalSpy text(m_comm.get(), &TavikComm::textDataReceived);
    // Destroying the pseudo-terminal closes the base's end; the endpoint must notice on its own
    // and drop the link.
    m_pty.reset(); // the base goes away
    QTRY_VERIFY(!m_comm->isConnected());
    QVERIFY(!text.isEmpty());
    QCOMPARE(text.last().at(0).toString(), QStringLiteral("* USB Disconnected\n"));
}

void TestTavikComm::commands_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QVector<QByteArray>>("expected");
    // Each row lists the payloads expected on the wire in order; resetConfig follows its own
    // payload with a fresh config and firmware request, and storeConfig sends the image before its
    // 09.
    QTest::newRow("getConfig") << int(GetConfig) << QVector<QByteArray> {hex("03"), hex("0c")};
    QTest::newRow("getStoredConfig")
        << int(GetStoredConfig) << QVector<QByteArray> {hex("13"), hex("0c")};
    QTest::newRow("resetConfig") << int(ResetConfig)
                                 << QVector<QByteArray> {hex("0eaabb"), hex("03"), hex("0c")};
    QTest::newRow("fan on") << int(FanOn) << QVector<QByteArray> {hex("0d01")};
    QTest::newRow("fan off") << int(FanOff) << QVector<QByteArray> {hex("0d00")};
    QTest::newRow("resetMotors") << int(ResetMotors) << QVector<QByteArray> {hex("15")};
    QTest::newRow("startSampling") << int(StartSampling) << QVector<QByteArray> {hex("05")};
    QTest::newRow("stopSampling") << int(StopSampling) << QVector<QByteArray> {hex("06")};
    QTest::newRow("crash log") << int(CrashLogPrint) << QVector<QByteArray> {hex("0f")};
    // The image itself: 02, B5, then the fields (checked below).
    QTest::newRow("sendConfig") << int(SendConfig) << QVector<QByteArray> {QByteArray("image")};
    QTest::newRow("storeConfig") << int(StoreConfig)
                                 << QVector<QByteArray> {QByteArray("image"), hex("09")};
}

void TestTavikComm::commands()
{
    QFETCH(int, command);
    QFETCH(QVector<QByteArray>, expected);
    connectComm();
    // A known gain gives a byte to find inside the image: 77 at image byte 17.
    m_config->set_master_gain(77);
    // Starts true so the commands that return nothing pass the check below.
    bool result = true;
    switch (Command(command)) {
    case GetConfig:
        result = m_comm->getConfig();
        break;
    case GetStoredConfig:
        result = m_comm->getStoredConfig();
        break;
    case ResetConfig:
        result = m_comm->resetConfig();
        break;
    case FanOn:
        m_comm->setFanPower(true);
        break;
    case FanOff:
        m_comm->setFanPower(false);
        break;
    case ResetMotors:
        m_comm->resetMotors();
        break;
    case StartSampling:
        m_comm->startSampling();
        break;
    case StopSampling:
        m_comm->stopSampling();
        break;
    case SendConfig:
        result = m_comm->sendConfig();
        break;
    case StoreConfig:
        result = m_comm->storeConfig();
        break;
    case CrashLogPrint:
        m_comm->sendPacket(hex("0f"));
        break;
    }
    QVERIFY(result);
    const QVector<QByteArray> sent = m_pty->readPayloads(expected.size());
    QCOMPARE(sent.size(), expected.size());
    for (int i = 0; i < sent.size(); ++i) {
        if (expected[i] == "image") {
            // 464 bytes is the type byte plus a 463-byte image, the size the endpoint accepts.
            QCOMPARE(sent[i].size(), 464);
            QCOMPARE(uint8_t(sent[i][0]), uint8_t(2));
            QCOMPARE(uint8_t(sent[i][1]), uint8_t(0xB5));
            // Image offsets are shifted by one, because the payload starts with the type byte.
            QCOMPARE(uint8_t(sent[i][1 + 17]), uint8_t(77)); // master_gain at image byte 17
            QCOMPARE(sent[i].mid(1), buildConfigImage(*m_config));
        } else {
            QCOMPARE(sent[i].toHex(), expected[i].toHex());
        }
    }
    // Asking for one more payload yields none, so the command sent nothing beyond the expected
    // list.
    QCOMPARE(m_pty->readPayloads(1, 50).size(), 0); // nothing more
}

void TestTavikComm::deviceText()
{
    QSignalSpy text(m_comm.get(), &TavikComm::textDataReceived);
    // A type-0 message carries text after the type byte; a bare type byte gives an empty string,
    // and both are still signalled.
    m_comm->inject(hex("00414243"));
    m_comm->inject(hex("00"));
    QCOMPARE(text.count(), 2);
    QCOMPARE(text.at(0).at(0).toString(), QStringLiteral("ABC"));
    QCOMPARE(text.at(1).at(0).toString(), QString());
}

void TestTavikComm::firmwareVersion()
{
    QSignalSpy firmware(m_config.get(), &BaseConfig::firmwareChanged);
    // A type-12 message carries the version text up to its first zero byte.
    m_comm->inject(hex("0c312e322e3300"));
    QCOMPARE(m_config->firmware(), QStringLiteral("1.2.3"));
    m_comm->inject(hex("0c312e322e3300ffff")); // bytes after the zero are not part of it
    QCOMPARE(firmware.count(), 2); // also when unchanged
    QCOMPARE(m_config->firmware(), QStringLiteral("1.2.3"));
}

void TestTavikComm::telemetryAndEffects()
{
    QSignalSpy packets(m_comm.get(), &TavikComm::dataPacketReceived);
    // A 76-byte type-1 message; byte 1 is the low byte of the little-endian x, so 0x10 there reads
    // as x = 16.
    QByteArray t(76, '\0');
    t[0] = 1;
    t[1] = 0x10;
    m_comm->inject(t);
    QCOMPARE(packets.count(), 1);
    QCOMPARE(m_data->x(), int16_t(0x10));

    // A 30-byte type-4 message adds one effect row.
    QByteArray e(30, '\0');
    e[0] = 4;
    e[1] = 6;
    e[2] = 4;
    m_comm->inject(e);
    QCOMPARE(m_effects->rowCount(), 1);

    // Its payload is neither signalled nor stored, so the packet count stays at one.
    m_comm->inject(hex("63010203")); // unknown type: ignored
    QCOMPARE(packets.count(), 1);
}

void TestTavikComm::activeAndStoredConfig()
{
    QSignalSpy received(m_comm.get(), &TavikComm::configReceived);
    QSignalSpy modified(m_config.get(), &BaseConfig::parametersModifiedChanged);
    DeviceConfig other;
    other.set_master_gain(42);
    const QByteArray image = buildConfigImage(other);

    // A stored image (type 19) is loaded into the config and, since it differs from the current
    // values, marks the parameters modified.
    m_comm->inject(imageMessage(19, image)); // stored: marks differences as modified
    QCOMPARE(received.count(), 1);
    QCOMPARE(m_config->master_gain(), uint8_t(42));
    QVERIFY(m_config->parametersModified());

    // An active image (type 3) loads the same values and clears the modified flag; sending it
    // twice shows the flag stays false.
    m_comm->inject(imageMessage(3, image)); // active: clears the flag, even with no change
    QCOMPARE(received.count(), 2);
    QVERIFY(!m_config->parametersModified());
    QCOMPARE(modified.last().at(0).toBool(), false);
    m_comm->inject(imageMessage(3, image));
    QCOMPARE(modified.last().at(0).toBool(), false);
    QVERIFY(m_comm->isConfigCompatible());
}

void TestTavikComm::badSizeIsRefused()
{
    QSignalSpy received(m_comm.get(), &TavikComm::configReceived);
    const QByteArray before = buildConfigImage(*m_config);
    // A 400-byte message holds a 399-byte image, not 463, as the expected debug line shows. It
    // must raise an error box and leave the config and the compatible flag untouched.
    QByteArray message(400, char(0x11));
    message[0] = 3;
    message[1] = char(0xB5);
    QTest::ignoreMessage(QtDebugMsg, "Received config len:399 463");
    QTest::ignoreMessage(QtDebugMsg, "Bad config size");
    m_comm->inject(message);
    QCOMPARE(m_boxes->boxes, QStringList {QStringLiteral("Error|Bad FW config size")});
    QCOMPARE(m_boxes->objectNames, QStringList {QLatin1String(WidgetLinkPrompts::kErrorBoxName)});
    m_boxes->boxes.clear();
    QCOMPARE(received.count(), 0);
    QCOMPARE(buildConfigImage(*m_config), before);
    QVERIFY(m_comm->isConfigCompatible());
}

void TestTavikComm::wrongVersionIsRefusedAndBlocksSending()
{
    connectComm();
    QSignalSpy received(m_comm.get(), &TavikComm::configReceived);
    QSignalSpy refused(m_comm.get(), &TavikComm::configRefused);
    QSignalSpy compatible(m_comm.get(), &TavikComm::configCompatibleChanged);
    const QByteArray before = buildConfigImage(*m_config);
    QByteArray image = before;
    // Byte 0 of the image is its format version: 180 against the expected 181 (0xB5). Byte 17 is
    // changed too, so a partial load would show.
    image[0] = char(180);
    image[17] = char(99);

    // Over the wire, like a real base.
    QTest::ignoreMessage(QtDebugMsg, "Wrong configuration version B4, expected B5");
    // Sent through the pseudo-terminal, so the refusal also runs through the frame decoder and the
    // port's read path.
    m_pty->writePayload(imageMessage(3, image));
    QTRY_COMPARE(m_boxes->boxes.size(), 1);
    QVERIFY(m_boxes->boxes.at(0).startsWith(QStringLiteral(
        "Error|Wrong firmware configuration version 180, expected 181.<br>Please Update "
        "firmware and/or software at ")));
    m_boxes->boxes.clear();
    QTRY_COMPARE(refused.count(), 1);
    QCOMPARE(received.count(), 0);
    QCOMPARE(buildConfigImage(*m_config), before);
    QVERIFY(!m_comm->isConfigCompatible());
    // The compatible flag falls once and is signalled once, while the link stays up.
    QCOMPARE(compatible.count(), 1);
    QVERIFY(m_comm->isConnected()); // the program and the link go on

    // Nothing built in a format the base does not read is sent.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not sending the configuration"));
    // Both calls must fail and put nothing on the wire while the base's image format is refused.
    QVERIFY(!m_comm->sendConfig());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not sending the configuration"));
    QVERIFY(!m_comm->storeConfig());
    QCOMPARE(m_pty->readPayloads(1, 100).size(), 0);

    // A compatible image lifts the block.
    m_pty->writePayload(imageMessage(3, before));
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(m_comm->isConfigCompatible());
    QVERIFY(m_comm->sendConfig());
    QCOMPARE(m_pty->readPayloads(1).size(), 1);
}

void TestTavikComm::truncated_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    // Each pair is a type and the length of its full message in truncated(); for types 3, 19 and 7
    // that length includes one extra trailing byte.
    const QList<QPair<int, int>> types
        = {{0, 8}, {1, 77}, {3, 465}, {4, 31}, {7, 20}, {12, 8}, {19, 465}};
    for (const auto &t : types) {
        for (int n = 1; n <= t.second; ++n) {
            // Every short length of the small messages; the images around the edges.
            if ((t.first == 3 || t.first == 19) && n > 4 && n < 460)
                continue;
            QTest::addRow("type %d, %d bytes", t.first, n) << t.first << n;
        }
    }
}

void TestTavikComm::truncated()
{
    QFETCH(int, type);
    QFETCH(int, length);
    // A full message of each type whose bytes are all valid-looking, cut to length.
    QByteArray full;
    switch (type) {
    case 0:
        full = hex("00") + QByteArray("hello!!");
        break;
    case 1:
        full = QByteArray(77, char(0x22));
        break;
    case 3:
    case 19: {
        DeviceConfig other;
        other.set_master_gain(55);
        full = imageMessage(uint8_t(type), buildConfigImage(other)) + QByteArray(1, '\x01');
        break;
    }
    case 4:
        full = QByteArray(31, char(0x08));
        break;
    case 7:
        full = sample(7, 100) + QByteArray(1, '\x01');
        break;
    case 12:
        full = hex("0c") + QByteArray("9.9.9") + QByteArray(2, '\0');
        break;
    }
    // Sets the type byte, since the type-1 and type-4 messages are all filler bytes.
    full[0] = char(type);
    const QByteArray cut = full.left(length);

    // Sampling is switched on so a type-7 message is written to the log; the spies start only
    // after this call, so its effects are not counted.
    m_comm->startSampling();
    const QByteArray imageBefore = buildConfigImage(*m_config);
    QSignalSpy text(m_comm.get(), &TavikComm::textDataReceived);
    QSignalSpy received(m_comm.get(), &TavikComm::configReceived);
    QSignalSpy packets(m_comm.get(), &TavikComm::dataPacketReceived);
    QSignalSpy firmware(m_config.get(), &BaseConfig::firmwareChanged);

    m_comm->inject(cut);
    m_comm->stopSampling();

    // Only the exact 464 bytes are a valid image; 465 bytes, with the extra byte, is refused like
    // a short one.
    const bool fullImage = (type == 3 || type == 19) && length == 464;
    switch (type) {
    case 0:
        QCOMPARE(text.count(), 1);
        QCOMPARE(text.at(0).at(0).toString().toLatin1(), cut.mid(1));
        break;
    case 1:
        QCOMPARE(packets.count(), 1);
        // The handler reads missing bytes as zero: with 3 or more bytes x is 0x2222, with 2 bytes
        // only its low byte 0x22 is present, and with 1 byte x is 0.
        QCOMPARE(m_data->x(), int16_t(length >= 3 ? 0x2222 : (length == 2 ? 0x22 : 0)));
        // The slider byte is the last of the 76, so only a full message sets it.
        QCOMPARE(m_data->Slider(), uint8_t(length >= 76 ? 0x22 : 0));
        break;
    case 3:
    case 19:
        QCOMPARE(received.count(), fullImage ? 1 : 0);
        if (fullImage) {
            QCOMPARE(m_config->master_gain(), uint8_t(55));
        } else {
            QCOMPARE(buildConfigImage(*m_config), imageBefore);
            QCOMPARE(m_boxes->boxes, QStringList {QStringLiteral("Error|Bad FW config size")});
            m_boxes->boxes.clear();
        }
        break;
    case 4:
        // An effect needs 30 bytes; the 31-byte message with one extra byte is still accepted.
        QCOMPARE(m_effects->rowCount(), length >= 30 ? 1 : 0);
        break;
    case 7: {
        QFile file(m_comm->sampleFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray lines = file.readAll();
        // 19 bytes make a whole sample; shorter ones write nothing, and the 20-byte one is logged
        // like a whole sample.
        if (length >= 19)
            QVERIFY2(lines.startsWith("7,x=100,y=101,dx=102,dy=103,d2x=104,d2y=105,fx=106,fy=107,"),
                lines.constData());
        else
            QCOMPARE(lines, QByteArray());
        break;
    }
    case 12: {
        QCOMPARE(firmware.count(), 1);
        // The expected version is the text after the type byte, up to its first zero or the end of
        // the cut.
        QByteArray expected = cut.mid(1);
        const int zero = expected.indexOf('\0');
        if (zero >= 0)
            expected.truncate(zero);
        QCOMPARE(m_config->firmware().toLatin1(), expected);
        break;
    }
    }
}

void TestTavikComm::sampleLineFormat()
{
    QByteArray t(76, '\0');
    t[0] = 1;
    // Telemetry received before sampling sets the three values that end each log line: 15 shows as
    // 1.50, -3 as -0.30 and 1234 as 12.340.
    t.replace(29, 2, le16(15));
    t.replace(31, 2, le16(-3));
    t.replace(37, 2, le16(1234));
    m_comm->inject(t);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Opened"));
    m_comm->startSampling();
    // The line ends in CR LF and starts with the stamp, 0 here.
    m_comm->inject(sample(0));
    m_comm->stopSampling();
    QFile file(m_comm->sampleFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
        QByteArray("0,x=0,y=0,dx=0,dy=0,d2x=0,d2y=0,fx=0,fy=0,1.50,-0.30,12.340\r\n"));
}

void TestTavikComm::sampleTimeExtension()
{
    // The 16-bit stamp is widened on each wrap: 65535 then 1 logs 65537, i.e. 65536 + 1.
    m_comm->inject(sample(5)); // not sampling: ignored, and the extension is untouched
    m_comm->startSampling();
    m_comm->inject(sample(65535));
    m_comm->inject(sample(1));
    m_comm->stopSampling();
    // Reads the log back, keeping only the first field of each line, the widened stamp.
    auto lines = [this] {
        QFile file(m_comm->sampleFileName());
        if (!file.open(QIODevice::ReadOnly))
            return QList<QByteArray>();
        QList<QByteArray> out;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                out << line.left(line.indexOf(','));
        return out;
    };
    QCOMPARE(lines(), (QList<QByteArray> {"65535", "65537"}));
    // 2 after 65537 is another wrap, giving 65538.
    m_comm->startSampling(); // the extension survives a restart; the file is truncated
    m_comm->inject(sample(2));
    m_comm->stopSampling();
    QCOMPARE(lines(), QList<QByteArray> {"65538"});
}

void TestTavikComm::sampleFileOpenFailure()
{
    connectComm();
    // The directory does not exist, so the log cannot be opened.
    m_comm->setSampleFileName(m_dir->filePath(QStringLiteral("missing/dir/samples.csv")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot open the data log"));
    m_comm->startSampling();
    QCOMPARE(m_pty->readPayloads(1), QVector<QByteArray> {hex("05")}); // started all the same
    m_comm->inject(sample(1)); // and its samples are ignored
}

void TestTavikComm::sampleWriteFailure_data()
{
    // A line is about 60 bytes; the file's buffer holds some 16 KiB.
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("failsAtStop");
    QTest::newRow("while logging") << 2000 << false;
    QTest::newRow("at the stop") << 40 << true;
}

void TestTavikComm::sampleWriteFailure()
{
    QFETCH(int, samples);
    QFETCH(bool, failsAtStop);
    // The file size at which writes start to fail; the log ends at exactly this size.
    constexpr qint64 kLimit = 1000;
    connectComm();
    QSignalSpy failed(m_comm.get(), &TavikComm::sampleLogFailed);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Opened"));
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression("^Cannot write the data log .*samples\\.csv : File too large - "
                           "logging stopped$"));
    {
        // The disk is full past the first kilobyte.
        FileSizeLimit limit(kLimit);
        QVERIFY(limit.isActive());
        m_comm->startSampling();
        for (int i = 0; i < samples; ++i)
            m_comm->inject(sample(i, 1));
        QCOMPARE(failed.count(), failsAtStop ? 0 : 1);
        if (failsAtStop)
            QVERIFY(!m_comm->stopSampling());
    }
    // Either way the failure is reported once, with the text of the write error.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("File too large"));
    QVERIFY(!m_comm->isSampleFileOpen());
    // The base was told to stop once; later samples go nowhere.
    QCOMPARE(m_pty->readPayloads(2), (QVector<QByteArray> {hex("05"), hex("06")}));
    m_comm->inject(sample(samples, 1));
    // The file keeps what fitted.
    QCOMPARE(QFileInfo(m_comm->sampleFileName()).size(), kLimit);
}

void TestTavikComm::spiReadAndWrite()
{
    connectComm();
    // The reply is queued 20 ms later, so it arrives while spiRead() is waiting on it.
    QTimer::singleShot(20, [this] { m_pty->writePayload(hex("12aabbccdd")); });
    QCOMPARE(m_comm->spiRead(4, 3).toHex(), QByteArray("12aabbccdd"));
    // A read request is 12, the byte count, then the flags: 4 bytes with flags 3 gives 120403.
    QCOMPARE(m_pty->readPayloads(1), QVector<QByteArray> {hex("120403")});

    QTimer::singleShot(20, [this] { m_pty->writePayload(hex("110200")); });
    QCOMPARE(m_comm->spiWrite(hex("a0ff"), 2).toHex(), QByteArray("110200"));
    // A write request is 11, the data length, the flags, then the data.
    QCOMPARE(m_pty->readPayloads(1), QVector<QByteArray> {hex("110202a0ff")});

    // A transfer: read with flags 1, then the write with flags 2; the read's reply is returned.
    QTimer::singleShot(20, [this] { m_pty->writePayload(hex("120102")); });
    const QByteArray reply = m_comm->spiTransfer(4, hex("a0ff"));
    QCOMPARE(reply.toHex(), QByteArray("120102"));
    QCOMPARE(m_pty->readPayloads(2), (QVector<QByteArray> {hex("120401"), hex("110202a0ff")}));

    // The longest write still carries its true length.
    const QByteArray longest(255, char(0x5A));
    // 255 is the largest length that fits the one-byte length field: ff, and 3 header bytes plus
    // 255 data bytes make 258.
    m_comm->spiWrite(longest, 2);
    const QVector<QByteArray> sent = m_pty->readPayloads(1);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].left(3).toHex(), QByteArray("11ff02"));
    QCOMPARE(sent[0].size(), 258);
}

void TestTavikComm::spiWriteTooLongIsRefused()
{
    connectComm();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SPI write of 256 bytes refused"));
    // 256 does not fit the one-byte length, so both calls return empty and send nothing.
    QCOMPARE(m_comm->spiWrite(QByteArray(256, 'x'), 2), QByteArray());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SPI read of 256 bytes refused"));
    QCOMPARE(m_comm->spiRead(256, 3), QByteArray());
    QCOMPARE(m_pty->readPayloads(1, 100).size(), 0);
}

void TestTavikComm::spiTimeout()
{
    connectComm();
    // Nobody answers: the wait ends with an empty result and the link stays up.
    QCOMPARE(m_comm->spiRead(16, 3), QByteArray());
    QCOMPARE(m_comm->spiWrite(hex("01"), 2), QByteArray());
    QVERIFY(m_comm->isConnected());
    // Both requests still went out: 16 bytes as 10 with flags 3, and one byte 01 with flags 2.
    QCOMPARE(m_pty->readPayloads(2), (QVector<QByteArray> {hex("121003"), hex("11010201")}));
}

void TestTavikComm::calibrationSweepWithoutMotionReportsFailure()
{
    connectComm();
    QSignalSpy text(m_comm.get(), &TavikComm::textDataReceived);
    // Shrinks the sweep's waits so the whole calibration runs within the test.
    m_comm->setCalibrationTimeScale(0.002);
    m_comm->startAutoCalibration();

    // Set-points: Y axis first (settle, then -2500..2500), then X; little-endian int16 pairs.
    QVector<QByteArray> expected;
    // A set-point is 14 followed by X and then Y as little-endian int16; 3cf6 is -2500, the settle
    // point before the sweep.
    expected << hex("1400003cf6");
    // -2500 to 2500 in steps of 500 gives 11 set-points for each axis.
    for (int v = -2500; v <= 2500; v += 500)
        expected << hex("140000") + le16(v);
    expected << hex("143cf60000");
    for (int v = -2500; v <= 2500; v += 500)
        expected << hex("14") + le16(v) + hex("0000");
    QCOMPARE(m_pty->readPayloads(expected.size()), expected);

    // The stick never moved: 11 pairs per axis and a fit that reports its failure.
    QCOMPARE(text.count(), 24);
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(text.at(i).at(0).toString(), QStringLiteral("0,0\n"));
        QCOMPARE(text.at(12 + i).at(0).toString(), QStringLiteral("0,0\n"));
    }
    QVERIFY(text.at(11).at(0).toString().startsWith(QStringLiteral("fit: failed")));
    QVERIFY(text.at(23).at(0).toString().startsWith(QStringLiteral("fit: failed")));
}

void TestTavikComm::fit_data()
{
    QTest::addColumn<QVector<float>>("x");
    QTest::addColumn<QVector<float>>("y");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<float>("slope");
    QTest::addColumn<float>("intercept");
    // The points lie on y = 2x + 1. When every x is the same the slope is undefined, and fewer
    // than two points give no line, so both cases report failure.
    QTest::newRow("exact line") << QVector<float> {-2, 0, 2, 4} << QVector<float> {-3, 1, 5, 9}
                                << true << 2.0f << 1.0f;
    QTest::newRow("no spread") << QVector<float> {3, 3, 3} << QVector<float> {1, 2, 3} << false
                               << 0.0f << 0.0f;
    QTest::newRow("no points") << QVector<float> {} << QVector<float> {} << false << 0.0f << 0.0f;
    QTest::newRow("one point") << QVector<float> {1} << QVector<float> {1} << false << 0.0f << 0.0f;
}

void TestTavikComm::fit()
{
    QFETCH(QVector<float>, x);
    QFETCH(QVector<float>, y);
    QFETCH(bool, ok);
    QFETCH(float, slope);
    QFETCH(float, intercept);
    // Both are set beforehand, and the outputs are compared only when the fit succeeds.
    float m = -1, b = -1;
    QCOMPARE(TavikComm::fitLine(x.constData(), y.constData(), x.size(), &m, &b), ok);
    if (ok) {
        QCOMPARE(m, slope);
        QCOMPARE(b, intercept);
    }
}

QTEST_MAIN(TestTavikComm)
#include "tst_tavikcomm.moc"
