/*
 * Implements the configurator's side of the message protocol on top of the serial port manager.
 * Each command is a type byte followed by its arguments and goes out through sendPacket. Every
 * received packet reaches handlePacket, which dispatches on its first byte. Configuration images
 * are checked for version and size before they are applied to the device configuration, and that
 * check sets the compatibility flag that gates sending. SPI requests send a command and then block
 * in waitForReply. The data log file and the calibration sweep keep their own state, and the sweep
 * sleeps in nested event loops through wait(), so packets keep arriving while it waits.
 */
#include "tavikcomm.h"

#include "configimage.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "effectlistmodel.h"
#include "linklog.h"
#include "linkprompts.h"
#include "telemetryunits.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Where the version warning sends the user for matching firmware and software.
const char kUpdatePageUrl[] = "https://tavik.example/brontel/updates";

// Settling at the sweep's first setting takes longer than each measuring step; both waits are
// multiplied by the calibration time scale in wait().
constexpr int kCalibrationSettleMs = 5000;
constexpr int kCalibrationStepMs = 1500;
// The sweep runs from -2500 to 2500 in steps of 500, both ends included: 11 measuring settings per
// axis plus one settling setting, which gives the 24 steps of kCalibrationSteps over both axes.
constexpr int kCalibrationFrom = -2500;
constexpr int kCalibrationTo = 2500;
constexpr int kCalibrationStep = 500;

// Little-endian 16-bit reads: the bytes 0x3C, 0xF6 form 0xF63C, which u16 returns as 63036 and s16
// as -2500.
inline int16_t s16(const uint8_t *p)
{
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}
inline uint16_t u16(const uint8_t *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

} // namespace

TavikComm::TavikComm(DeviceConfig *config, DataPacket *dataPacket, EffectListModel *effects)
    : m_config(config)
    , m_dataPacket(dataPacket)
    , m_effects(effects)
{
    // Connecting the inherited signal makes every new connection fetch the base's configuration
    // and firmware version at once.
    connect(this, &SerialPortManager::connectedChanged, this, &TavikComm::onConnectedChanged);
}

TavikComm::~TavikComm() = default;

void TavikComm::setCalibrationTimeScale(double scale)
{
    // Zero, negative, NaN and infinite scales fall back to 1.0, so the sweep's waits never become
    // negative or undefined.
    m_calibrationTimeScale = (scale > 0 && std::isfinite(scale)) ? scale : 1.0;
}

void TavikComm::send(std::initializer_list<uint8_t> bytes)
{
    // The list's elements are contiguous, so they go out directly as the payload, with the type
    // byte as the first element.
    sendPacket(bytes.begin(), int(bytes.size()));
}

qint64 TavikComm::sendPacket(const QByteArray &payload)
{
    return sendPacket(reinterpret_cast<const uint8_t *>(payload.constData()), payload.size());
}

void TavikComm::onConnectedChanged(bool connected)
{
    if (connected) {
        getConfig();
        Q_EMIT textDataReceived(QStringLiteral("* USB Connected\n"));
    } else {
        Q_EMIT textDataReceived(QStringLiteral("* USB Disconnected\n"));
    }
}

bool TavikComm::sendConfig()
{
    // The check comes before anything is built, so no image in this program's format reaches a
    // base that reported another version.
    if (!m_configCompatible) {
        qCWarning(lcLink) << "Not sending the configuration: the base's configuration format is"
                             " incompatible with this program";
        return false;
    }
    if (!m_config)
        return false;
    const QByteArray image = buildConfigImage(*m_config);
    QByteArray payload;
    payload.reserve(1 + image.size());
    payload.append(char(wire::MsgApplyConfig));
    payload.append(image);
    qDebug() << "send" << payload.size();
    // Only what reached the port counts as sent: a closed port drops the packet.
    const qint64 written = sendPacket(payload);
    // The method returns true even when the port dropped the packet; only configSent tells callers
    // that the configuration actually went out.
    if (written > 0 && isConnected())
        Q_EMIT configSent();
    return true;
}

bool TavikComm::getConfig()
{
    qDebug() << "Get config";
    // Two requests are sent: the reply to the first is handled by handleConfig and the reply to
    // the second by handleFirmwareVersion.
    send({wire::MsgActiveConfig});
    send({wire::MsgFirmwareVersion});
    return true;
}

bool TavikComm::getStoredConfig()
{
    send({wire::MsgStoredConfig});
    send({wire::MsgFirmwareVersion});
    return true;
}

bool TavikComm::resetConfig()
{
    // The reset command carries the two key bytes after its type byte; asking for the active
    // configuration afterwards brings the reset values back into the record.
    send({wire::MsgResetConfig, wire::kResetConfigKey[0], wire::kResetConfigKey[1]});
    getConfig();
    return true;
}

bool TavikComm::storeConfig()
{
    // The record's values are sent first, so the store command makes the base keep what the window
    // shows; if that send is refused, the store is skipped.
    if (!sendConfig())
        return false;
    const uint8_t store[] = {wire::MsgStoreConfig};
    if (sendPacket(store, 1) > 0 && isConnected())
        Q_EMIT configStored();
    return true;
}

void TavikComm::setFanPower(bool enable)
{
    send({wire::MsgFan, uint8_t(enable ? 1 : 0)});
}

void TavikComm::resetMotors()
{
    send({wire::MsgResetMotors});
}

void TavikComm::startSampling()
{
    // A log still open from an earlier run is closed before the file is truncated and opened
    // again.
    if (m_sampleFile.isOpen())
        m_sampleFile.close();
    m_sampleFile.setFileName(m_sampleFileName);
    if (m_sampleFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qDebug() << "Opened" << m_sampleFile.fileName();
    else
        qCWarning(lcLink) << "Cannot open the data log" << m_sampleFile.fileName() << ":"
                          << m_sampleFile.errorString() << "- samples will be ignored";
    // The base is told to start even when the file did not open; handleSample then drops every
    // sample, because the file is closed.
    send({wire::MsgStartSampling});
}

bool TavikComm::stopSampling()
{
    // close() flushes too, but does not tell whether the last samples reached the disk.
    if (m_sampleFile.isOpen() && !m_sampleFile.flush()) {
        // The stop command goes out inside failSampleLog, so this early return keeps it from being
        // sent a second time.
        failSampleLog(); // tells the base to stop
        return false;
    }
    send({wire::MsgStopSampling});
    m_sampleFile.close();
    return true;
}

void TavikComm::failSampleLog()
{
    // A short write (the disk took part of the buffer) comes without a reason; trying the rest
    // once more fails with the system's.
    m_sampleFile.flush();
    // The error text is read after the second flush, so it carries the system's reason and not an
    // empty one.
    const QString reason = m_sampleFile.errorString();
    qCWarning(lcLink).noquote() << "Cannot write the data log" << m_sampleFile.fileName() << ":"
                                << reason << "- logging stopped";
    send({wire::MsgStopSampling});
    // The file keeps what reached it before the failure.
    m_sampleFile.close();
    Q_EMIT sampleLogFailed(reason);
}

QByteArray TavikComm::spiRead(int n, int flags)
{
    // The count travels in one byte, so only 0 to 255 are accepted.
    if (n < 0 || n > kMaxSpiWrite) {
        // The count travels in one byte.
        qCWarning(lcLink) << "SPI read of" << n << "bytes refused; at most" << kMaxSpiWrite;
        return QByteArray();
    }
    send({wire::MsgSpiRead, uint8_t(n), uint8_t(flags)});
    // This blocks in a nested event loop for up to 100 ms; an empty array means the reply timed
    // out or the port was lost.
    return waitForReply(wire::MsgSpiRead, kSpiReplyTimeoutMs);
}

QByteArray TavikComm::spiWrite(const QByteArray &data, int flags)
{
    if (data.size() > kMaxSpiWrite) {
        // The length travels in one byte; a longer write would be announced with a wrong length.
        qCWarning(lcLink) << "SPI write of" << data.size() << "bytes refused; at most"
                          << kMaxSpiWrite;
        return QByteArray();
    }
    QByteArray payload;
    payload.reserve(3 + data.size());
    payload.append(char(wire::MsgSpiWrite));
    // The payload is the type, the length, the flags and then the data; for example, three data
    // bytes give a six-byte payload.
    payload.append(char(uint8_t(data.size())));
    payload.append(char(uint8_t(flags)));
    payload.append(data);
    sendPacket(payload);
    return waitForReply(wire::MsgSpiWrite, kSpiReplyTimeoutMs);
}

QByteArray TavikComm::spiTransfer(int n, const QByteArray &data)
{
    // A read with flags 1 is followed by a write with flags 2; only the read's reply is returned,
    // and the write's reply is waited for but dropped.
    const QByteArray reply = spiRead(n, 1);
    spiWrite(data, 2);
    return reply;
}

void TavikComm::sendCalibrationPoint(int16_t x, int16_t y)
{
    // The cast to unsigned keeps the two's complement bits, and each coordinate goes out low byte
    // first, so -2500 is sent as 0x3C, 0xF6.
    const uint16_t ux = uint16_t(x);
    const uint16_t uy = uint16_t(y);
    send({wire::MsgCalibration, uint8_t(ux & 0xFF), uint8_t(ux >> 8), uint8_t(uy & 0xFF),
        uint8_t(uy >> 8)});
}

void TavikComm::wait(int ms)
{
    QEventLoop loop;
    // The delay is scaled and rounded; with a scale of 0.01, a 1500 ms step waits 15 ms.
    QTimer::singleShot(
        std::max(0, int(std::lround(ms * m_calibrationTimeScale))), &loop, &QEventLoop::quit);
    // A cancel ends the wait at once.
    QEventLoop *outer = m_calibrationWait;
    m_calibrationWait = &loop;
    // A cancel that arrived before this wait skips the wait entirely.
    if (!m_calibrationCancelled)
        loop.exec();
    m_calibrationWait = outer;
}

void TavikComm::cancelAutoCalibration()
{
    // A cancel outside a sweep is ignored, so it cannot end a sweep that starts later.
    if (!m_calibrating)
        return;
    m_calibrationCancelled = true;
    if (m_calibrationWait)
        m_calibrationWait->quit();
}

bool TavikComm::fitLine(const float *x, const float *y, int n, float *slope, float *intercept)
{
    if (n <= 0 || !x || !y)
        return false;
    float sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const float fn = float(n);
    // Least squares gives slope = (n·Σxy − Σx·Σy) / (n·Σxx − (Σx)²) and intercept = (Σy −
    // slope·Σx) / n. The denominator is zero when every x is equal, for example when the position
    // never moved.
    const float denominator = fn * sxx - sx * sx;
    if (denominator == 0.0f || !std::isfinite(denominator))
        return false;
    const float m = (fn * sxy - sx * sy) / denominator;
    const float b = (sy - m * sx) / fn;
    if (!std::isfinite(m) || !std::isfinite(b))
        return false;
    if (slope)
        *slope = m;
    if (intercept)
        *intercept = b;
    return true;
}

bool TavikComm::calibrateAxis(bool yAxis)
{
    const QChar axis = yAxis ? QLatin1Char('Y') : QLatin1Char('X');
    // Each announcement counts one step out of 24, and m_calibrationStep carries the count across
    // both axes.
    auto announce = [this, axis](int value, bool settle) {
        ++m_calibrationStep;
        Q_EMIT calibrationProgress(m_calibrationStep, kCalibrationSteps,
            settle ? QStringLiteral("%1 axis: settling at %2").arg(axis).arg(value)
                   : QStringLiteral("%1 axis: measuring at %2").arg(axis).arg(value));
    };
    announce(kCalibrationFrom, true);
    if (yAxis)
        sendCalibrationPoint(0, kCalibrationFrom);
    else
        sendCalibrationPoint(kCalibrationFrom, 0);
    wait(kCalibrationSettleMs);
    std::vector<float> positions;
    std::vector<float> forces;
    // Each setting is held for one step wait before its sample is taken; the cancel flag is
    // checked before sending and again after waiting, so no setting or sample follows a cancel.
    for (int v = kCalibrationFrom; v <= kCalibrationTo; v += kCalibrationStep) {
        if (m_calibrationCancelled)
            return false;
        announce(v, false);
        if (yAxis)
            sendCalibrationPoint(0, int16_t(v));
        else
            sendCalibrationPoint(int16_t(v), 0);
        wait(kCalibrationStepMs);
        if (m_calibrationCancelled)
            return false;
        // The position and force come from the last telemetry that was applied to the data packet
        // while wait() ran its event loop.
        const int position = yAxis ? m_dataPacket->y() : m_dataPacket->x();
        const int force = yAxis ? m_dataPacket->fyout() : m_dataPacket->fxout();
        positions.push_back(float(position));
        forces.push_back(float(force));
        Q_EMIT textDataReceived(QString::asprintf("%d,%d\n", position, force));
    }
    float slope = 0, intercept = 0;
    // A failed fit is only reported as text; the axis still counts as completed and the sweep goes
    // on.
    if (fitLine(positions.data(), forces.data(), int(positions.size()), &slope, &intercept)) {
        Q_EMIT textDataReceived(
            QString::asprintf("fit: y = %fx+%f\n", double(slope * 4096.0f), double(intercept)));
        Q_EMIT calibrationFitted(axis, double(slope * 4096.0f), double(intercept));
    } else {
        Q_EMIT textDataReceived(
            QStringLiteral("fit: failed, the position did not change during the sweep\n"));
    }
    return true;
}

void TavikComm::startAutoCalibration()
{
    if (m_calibrating) {
        qCWarning(lcLink) << "Automatic calibration is already running";
        return;
    }
    if (!m_dataPacket)
        return;
    m_calibrating = true;
    m_calibrationCancelled = false;
    m_calibrationStep = 0;
    // The Y axis runs first, and && skips the X axis once Y has been cancelled.
    const bool completed = calibrateAxis(true) && calibrateAxis(false);
    if (!completed)
        qCInfo(lcLink) << "Automatic calibration cancelled after step" << m_calibrationStep;
    // Both flags are cleared before calibrationFinished is emitted, so a handler of that signal
    // can start another sweep.
    m_calibrating = false;
    m_calibrationCancelled = false;
    Q_EMIT calibrationFinished(completed);
}

void TavikComm::setConfigCompatible(bool compatible)
{
    // The signal is emitted only when the value really changes.
    if (m_configCompatible == compatible)
        return;
    m_configCompatible = compatible;
    Q_EMIT configCompatibleChanged(compatible);
}

void TavikComm::showConfigError(const QString &text, bool richText)
{
    LinkPrompts *prompts = LinkPrompts::instance();
    if (!prompts) {
        // No window in this process (tools, benchmarks): the log line is the report.
        qCWarning(lcLink).noquote() << "Error:" << text;
        return;
    }
    prompts->showConfigError(text, richText);
}

void TavikComm::handlePacket(uint8_t *data, int length)
{
    // Null and empty packets are dropped; unknown types fall through to the default case.
    if (!data || length < 1)
        return;
    switch (data[0]) {
    case wire::MsgText:
        handleText(data, length);
        break;
    case wire::MsgTelemetry:
        if (m_dataPacket) {
            m_dataPacket->applyTelemetry(data, length);
            // The signal follows the update, so listeners such as the telemetry recorder read the
            // new values.
            Q_EMIT dataPacketReceived();
        }
        break;
    case wire::MsgActiveConfig:
    case wire::MsgStoredConfig:
        handleConfig(data, length);
        break;
    case wire::MsgEffect:
        if (m_effects)
            m_effects->updateEffect(data, length);
        break;
    case wire::MsgSample:
        handleSample(data, length);
        break;
    case wire::MsgFirmwareVersion:
        handleFirmwareVersion(data, length);
        break;
    default:
        break;
    }
}

void TavikComm::handleText(const uint8_t *data, int length)
{
    // The bytes after the type byte are decoded in the local 8-bit encoding, echoed to standard
    // output as UTF-8 and flushed, so the console keeps pace with the device.
    const QString text
        = QString::fromLocal8Bit(reinterpret_cast<const char *>(data + 1), length - 1);
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fflush(stdout);
    Q_EMIT textDataReceived(text);
}

void TavikComm::handleFirmwareVersion(const uint8_t *data, int length)
{
    const char *text = reinterpret_cast<const char *>(data + 1);
    const int available = length - 1;
    int n = 0;
    // The text ends at the first zero byte or at the end of the packet; a zero in the first
    // position gives an empty version.
    while (n < available && text[n] != '\0')
        ++n;
    if (n == available)
        qCWarning(lcLink) << "Firmware version text without a terminating zero; taking its"
                          << available << "bytes";
    const QString version = QString::fromLatin1(text, n);
    qCInfo(lcLink).noquote() << "Firmware version" << version;
    if (m_config)
        m_config->setFirmware(version);
}

void TavikComm::handleConfig(const uint8_t *data, int length)
{
    const uint8_t type = data[0];
    const int payloadLength = length - 1;
    // The first payload byte is the image's version; a packet holding only the type byte skips
    // this check and then fails the size check below.
    if (payloadLength >= 1 && data[1] != kConfigImageVersion) {
        const int version = data[1];
        qDebug("Wrong configuration version %X, expected %X", version, kConfigImageVersion);
        // Refused without changing a parameter; the program goes on, but sends no configuration
        // built in a format the base does not read until a compatible image arrives.
        setConfigCompatible(false);
        Q_EMIT configRefused(
            QStringLiteral("Incompatible configuration version %1 (expected %2): update firmware "
                           "and/or software")
                .arg(version)
                .arg(kConfigImageVersion));
        // showConfigError opens a modal box whose event loop can deliver another configuration
        // packet; this flag keeps that packet from opening a second box.
        if (!m_errorBoxOpen) {
            m_errorBoxOpen = true;
            showConfigError(
                QStringLiteral("Wrong firmware configuration version %1, expected %2.<br>"
                               "Please Update firmware and/or software at "
                               "<a href=\"%3\">%3</a>")
                    .arg(version)
                    .arg(kConfigImageVersion)
                    .arg(QLatin1String(kUpdatePageUrl)),
                true);
            m_errorBoxOpen = false;
        }
        return;
    }
    qDebug("Received config len:%d %d", payloadLength, kConfigImageSize);
    // The length must be exactly one type byte plus kConfigImageSize; anything else is refused
    // without touching the record.
    if (length != 1 + kConfigImageSize) {
        qDebug("Bad config size");
        Q_EMIT configRefused(QStringLiteral("Bad configuration size %1 (expected %2)")
                                 .arg(payloadLength)
                                 .arg(kConfigImageSize));
        if (!m_errorBoxOpen) {
            m_errorBoxOpen = true;
            showConfigError(QStringLiteral("Bad FW config size"), false);
            m_errorBoxOpen = false;
        }
        return;
    }
    if (!m_config)
        return;
    {
        // The base's own values, one batch: the window tells them apart from edits.
        const BaseConfig::OriginScope scope(*m_config,
            type == wire::MsgActiveConfig ? BaseConfig::ChangeOrigin::ActiveConfig
                                          : BaseConfig::ChangeOrigin::StoredConfig);
        if (applyConfigImage(*m_config, data + 1, size_t(kConfigImageSize)) != ImageCheck::Ok)
            return; // cannot happen after the checks above
    }
    setConfigCompatible(true);
    Q_EMIT configReceived();
    // Only the active configuration clears the modified marks; a stored image is applied but
    // leaves them as they are.
    if (type == wire::MsgActiveConfig)
        m_config->resetParametersModified();
}

void TavikComm::handleSample(const uint8_t *data, int length)
{
    if (!m_sampleFile.isOpen())
        return;
    if (length < wire::kSampleSize) {
        qCWarning(lcLink) << "Short data-log sample of" << length << "bytes ignored";
        return;
    }
    const uint16_t stamp = u16(data + 1);
    // The 16-bit stamp wraps around; a stamp smaller than the last one adds 0x10000. For example,
    // with a last stamp of 0xFFF0 and a new one of 0x0010, 0x0000FFF0 becomes 0x00010010.
    if (stamp < m_lastSampleTime)
        m_sampleTime += 0x10000u;
    m_sampleTime = (m_sampleTime & 0xFFFF0000u) | stamp;
    m_lastSampleTime = stamp;

    // Amperes, scaled as telemetryfields.def gives them.
    static const double kCurrScale = wire::telemetryUnit("curr_x")->scale;
    static const double kIbusScale = wire::telemetryUnit("Ibus")->scale;
    // The currents come from the last telemetry record, not from the sample itself; without a
    // record they are logged as 0.
    const double currX = m_dataPacket ? m_dataPacket->curr_x() * kCurrScale : 0.0;
    const double currY = m_dataPacket ? m_dataPacket->curr_y() * kCurrScale : 0.0;
    const double ibus = m_dataPacket ? m_dataPacket->Ibus() * kIbusScale : 0.0;
    char line[256];
    // Each line holds the extended time, the eight signed fields at offsets 3 to 17, the two motor
    // currents and the bus current, and ends in CRLF.
    const int n = std::snprintf(line, sizeof line,
        "%u,x=%d,y=%d,dx=%d,dy=%d,d2x=%d,d2y=%d,fx=%d,fy=%d,%.2f,%.2f,%.3f\r\n", m_sampleTime,
        s16(data + 3), s16(data + 5), s16(data + 7), s16(data + 9), s16(data + 11), s16(data + 13),
        s16(data + 15), s16(data + 17), currX, currY, ibus);
    if (n <= 0)
        return;
    // Buffered: a failure shows when the buffer goes to the disk, here or at the stop.
    const qint64 lineLength = std::min<qint64>(n, qint64(sizeof line) - 1);
    if (m_sampleFile.write(line, lineLength) != lineLength)
        failSampleLog();
}
