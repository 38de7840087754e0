#include "serialportmanager.h"

#include "wireformat.h"

#include "linklog.h"
#include "linkprompts.h"
#include "packetlink.h"
#include "platformregistry.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QTimerEvent>
#include <QVarLengthArray>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Reached by the framing callbacks, which are plain functions.
SerialPortManager *s_instance = nullptr;
} // namespace

SerialPortManager::SerialPortManager()
    : m_port(std::make_unique<QSerialPort>())
    , m_registry(PlatformRegistry::create())
{
    m_replyHandlers.max_load_factor(1.0f);
    // Reserved capacity survives resize(0), so the read buffer is allocated once.
    m_rxPending.reserve(kRxBufferReserve);
    if (s_instance)
        qCWarning(lcLink) << "A second serial port manager takes over the link";
    s_instance = this;
    packet_link_init(&SerialPortManager::linkWrite, &SerialPortManager::linkPacket, kLinkChannel);
    packet_link_set_crc_xor(wire::kCrcXor, kLinkChannel);
    // Direct: a queued connection would allocate an event per read. The port does not signal
    // again while this slot runs, so bytes that arrive during a packet handler's nested event
    // loop are taken from the port when that loop is about to wait (see onReadyRead).
    connect(m_port.get(), &QSerialPort::readyRead, this, &SerialPortManager::onReadyRead);
    connect(m_port.get(), &QSerialPort::errorOccurred, this, &SerialPortManager::onError);
}

SerialPortManager::~SerialPortManager()
{
    m_checkTimer.stop();
    m_paceTimer.stop();
    // The port's last signals must not reach a half-destroyed manager.
    QObject::disconnect(m_port.get(), nullptr, this, nullptr);
    m_port->close();
    if (s_instance == this) {
        s_instance = nullptr;
        packet_link_init(nullptr, nullptr, kLinkChannel);
    }
}

SerialPortManager *SerialPortManager::instance()
{
    return s_instance;
}

void SerialPortManager::start()
{
    if (m_quitting)
        return;
    m_checkTimer.start(kCheckPeriodMs, Qt::CoarseTimer, this);
    checkPorts();
}

void SerialPortManager::stop()
{
    m_checkTimer.stop();
    forgetPacedReading();
    if (!m_port->isOpen())
        return;
    m_port->close();
    Q_EMIT connectedChanged(false);
}

bool SerialPortManager::isConnected() const
{
    return m_port->isOpen();
}

qint64 SerialPortManager::write(const uint8_t *data, int length)
{
    if (!m_port->isOpen() || !data || length <= 0)
        return 0;
    return m_port->write(reinterpret_cast<const char *>(data), length);
}

qint64 SerialPortManager::sendPacket(const uint8_t *payload, int length)
{
    if (!payload || length <= 0) {
        qCWarning(lcLink) << "Not sending an empty packet";
        return -1;
    }
    const int64_t result = packet_link_send(payload, uint32_t(length), kLinkChannel);
    if (result == kPacketLinkTooLong)
        qCWarning(lcLink) << "Packet of type" << int(payload[0]) << "with" << length
                          << "bytes is too long to frame; not sent";
    else if (result < 0)
        qCWarning(lcLink) << "Packet of type" << int(payload[0]) << "with" << length
                          << "bytes was not sent, result" << result;
    return result;
}

QByteArray SerialPortManager::waitForReply(int type, unsigned timeoutMs)
{
    QEventLoop loop;
    QTimer timer;
    QByteArray result;

    const quint64 id = m_nextReplyId++;
    m_replyHandlers.emplace(type,
        ReplyHandler {id, [&result, &loop](uint8_t *data, uint32_t length) {
                          result = QByteArray(reinterpret_cast<const char *>(data), int(length));
                          loop.exit(0);
                      }});
    if (timeoutMs != 0) {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
        timer.start(int(qMin<unsigned>(timeoutMs, INT_MAX)));
    }
    // The reply is taken as it arrives, not at the next paced read.
    ++m_waitingForReply;
    if (m_paced)
        endPacedReading();
    // A lost port cannot deliver the reply.
    const QMetaObject::Connection lost
        = connect(this, &SerialPortManager::connectedChanged, &loop, [&loop](bool state) {
              if (!state)
                  loop.exit(2);
          });

    loop.exec();
    --m_waitingForReply;

    disconnect(lost);
    const auto range = m_replyHandlers.equal_range(type);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.id == id) {
            m_replyHandlers.erase(it);
            break;
        }
    }
    return result;
}

QString SerialPortManager::serialNumber() const
{
    return m_currentPort.serialNumber();
}

quint16 SerialPortManager::vendorIdentifier() const
{
    return m_currentPort.vendorIdentifier();
}

quint16 SerialPortManager::productIdentifier() const
{
    return m_currentPort.productIdentifier();
}

void SerialPortManager::setPortOverride(const QString &path)
{
    m_portOverride = path;
}

QString SerialPortManager::portOverride() const
{
    return m_portOverride;
}

QString SerialPortManager::readRegistryString(const QString &subkey, const QString &valueName) const
{
    return m_registry->readString(subkey, valueName);
}

long SerialPortManager::writeRegistryString(
    const QString &subkey, const QString &valueName, const QString &value)
{
    return m_registry->writeString(subkey, valueName, value);
}

QString SerialPortManager::registrySubkey(quint16 vid, quint16 pid)
{
    return QString::asprintf("System\\CurrentControlSet\\Control\\MediaProperties\\"
                             "PrivateProperties\\Joystick\\OEM\\VID_%04X&PID_%04X",
        unsigned(vid), unsigned(pid));
}

PlatformRegistry *SerialPortManager::registry() const
{
    return m_registry.get();
}

bool SerialPortManager::qualifies(const QSerialPortInfo &info)
{
    return info.hasVendorIdentifier() && info.hasProductIdentifier()
        && info.vendorIdentifier() == wire::kVendorId
        && info.productIdentifier() >= wire::kSerialProductFirst
        && info.productIdentifier() <= wire::kSerialProductLast;
}

void SerialPortManager::handlePacket(uint8_t *data, int length)
{
    Q_UNUSED(data)
    Q_UNUSED(length)
}

void SerialPortManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_checkTimer.timerId())
        checkPorts();
    else if (event->timerId() == m_paceTimer.timerId())
        readPaced();
    else
        QObject::timerEvent(event);
}

void SerialPortManager::checkPorts()
{
    if (m_checking || m_quitting)
        return;
    m_checking = true;
    if (!m_port->isOpen()) {
        qDebug() << "Check ports";
        if (!m_portOverride.isEmpty()) {
            openPort(m_portOverride, describePort(m_portOverride));
        } else {
            const QSerialPortInfo info = findPort();
            if (!info.isNull())
                openPort(info.systemLocation(), info);
        }
    }
    m_checking = false;
}

QSerialPortInfo SerialPortManager::describePort(const QString &path)
{
    // Identifies the device behind the path when the system lists it as a serial port (also
    // through a link such as /dev/serial/by-id/...), so that its serial number and identifiers
    // are known; a pseudo-terminal stays anonymous.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        if (info.systemLocation() == path)
            return info;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != path)
        for (const QSerialPortInfo &info : ports)
            if (info.systemLocation() == canonical)
                return info;
    return QSerialPortInfo();
}

void SerialPortManager::openPort(const QString &location, const QSerialPortInfo &info)
{
    m_currentPort = info;
    m_port->setPortName(location);
    // The serial library's defaults stand: a USB virtual port ignores line settings.
    if (m_port->open(QIODevice::ReadWrite)) {
        m_reportedOpenFailures.remove(location);
        qCInfo(lcLink).noquote() << "Opened serial port" << location;
        Q_EMIT connectedChanged(true);
        return;
    }
    if (!m_reportedOpenFailures.contains(location)) {
        m_reportedOpenFailures.insert(location);
        const QSerialPort::SerialPortError error = m_port->error();
        qCWarning(lcLink).noquote() << QStringLiteral("Cannot open serial port %1: %2 (error %3); "
                                                      "retrying every second")
                                           .arg(location, m_port->errorString())
                                           .arg(int(error));
        Q_EMIT portUnavailable(location, classifyOpenFailure(location, error));
    }
}

SerialPortManager::OpenProblem SerialPortManager::classifyOpenFailure(
    const QString &location, QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::PermissionError)
        return OpenProblem::Other;
    // Effective ids, as open() uses; ACLs (udev's uaccess) count.
    const QByteArray path = QFile::encodeName(location);
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0)
        return OpenProblem::AccessDenied;
    return OpenProblem::Busy;
}

QSerialPortInfo SerialPortManager::findPort()
{
    QList<QSerialPortInfo> kept;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        qDebug().noquote() << "Port" << info.description() << info.manufacturer()
                           << info.vendorIdentifier() << info.productIdentifier();
        if (qualifies(info))
            kept.append(info);
    }
    if (kept.isEmpty())
        return QSerialPortInfo();
    if (kept.size() == 1
        && (m_currentPort.isNull() || kept.first().serialNumber() == m_currentPort.serialNumber()))
        return kept.first();

    QStringList texts;
    for (const QSerialPortInfo &info : qAsConst(kept)) {
        QString name = readRegistryString(
            registrySubkey(info.vendorIdentifier(), info.productIdentifier()), registryNameValue());
        if (name.isEmpty())
            name = info.manufacturer() + QLatin1Char(' ') + info.description();
        texts.append(QString::asprintf("%04X:%04X ", unsigned(info.vendorIdentifier()),
                         unsigned(info.productIdentifier()))
            + name + QStringLiteral("\nSerialNumber:") + info.serialNumber());
    }

    LinkPrompts *prompts = LinkPrompts::instance();
    if (!prompts) {
        // No one to ask (a tool without a window): take none rather than guess.
        qCDebug(lcLink) << kept.size() << "bases and no chooser; none taken";
        return QSerialPortInfo();
    }
    int row = -1;
    if (prompts->chooseDevice(texts, &row)) {
        if (row >= 0 && row < kept.size())
            return kept.at(row);
        return QSerialPortInfo();
    }
    requestQuit();
    return QSerialPortInfo();
}

void SerialPortManager::requestQuit()
{
    // The user declined to pick a base: end the program normally. Quitting is queued so that it
    // also works before the application's event loop runs, and every loop unwinds on its own.
    m_quitting = true;
    m_checkTimer.stop();
    qCInfo(lcLink) << "No device selected; quitting";
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void SerialPortManager::dispatchPacket(uint8_t *data, uint32_t length)
{
    if (!data || length == 0)
        return;
    const int type = data[0];
    // Waiting callers first. Collect them before calling, and look each up again, so that the
    // table may change while one runs.
    QVarLengthArray<quint64, 8> ids;
    auto range = m_replyHandlers.equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        ids.append(it->second.id);
    for (const quint64 id : qAsConst(ids)) {
        range = m_replyHandlers.equal_range(type);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.id == id) {
                const ReplyFunction function = it->second.function;
                function(data, length);
                break;
            }
        }
    }
    handlePacket(data, int(length));
}

void SerialPortManager::onReadyRead()
{
    if (!m_loopHooked) {
        // A packet handler may run a nested event loop (a modal box, a wait for a reply) from
        // inside this slot. The port does not signal readyRead again meanwhile, and bytes
        // already read may still be unfed: both are fed when that loop is about to wait.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread())) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (m_rxDepth == 0)
                    return;
                // The pacing timer does not fire again while its own tick runs this loop:
                // the port's notifier must wake it.
                if (m_paced)
                    endPacedReading();
                readAvailable();
                if (m_rxFed < m_rxPending.size())
                    feedPending();
            });
            m_loopHooked = true;
        }
    }
    // Two bursts in quick succession: the base streams, and the timer takes over reading.
    const bool streaming
        = m_lastReadyRead.isValid() && m_lastReadyRead.elapsed() < kPacedReadIntervalMs;
    m_lastReadyRead.start();
    // At the outermost level, also take what the port received during a nested loop after its
    // last wait: it would not be signalled again.
    do {
        readAvailable();
        feedPending();
    } while (m_rxDepth == 0 && m_port->isOpen() && m_port->bytesAvailable() > 0);
    if (streaming && !m_paced && m_rxDepth == 0 && m_waitingForReply == 0 && m_port->isOpen())
        beginPacedReading();
}

void SerialPortManager::beginPacedReading()
{
    // The serial library reads the port when its read notifier (a child of the port) fires.
    // Resting that notifier and reading the descriptor here keeps the order of the bytes: the
    // library's buffer is empty now, and nothing reads into it until the notifier wakes.
    const int descriptor = int(m_port->handle());
    QSocketNotifier *portNotifier = nullptr;
    const auto notifiers
        = m_port->findChildren<QSocketNotifier *>(QString(), Qt::FindDirectChildrenOnly);
    for (QSocketNotifier *notifier : notifiers) {
        if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled()
            && int(notifier->socket()) == descriptor) {
            portNotifier = notifier;
            break;
        }
    }
    // Not the library this was written for: it goes on reading at every burst.
    if (!portNotifier || descriptor < 0 || m_port->bytesAvailable() > 0)
        return;
    m_portNotifier = portNotifier;
    portNotifier->setEnabled(false);
    m_paced = true;
    m_paceTimer.start(kPacedReadIntervalMs, Qt::PreciseTimer, this);
    qCDebug(lcLink) << "Telemetry streams: reading the port every" << kPacedReadIntervalMs << "ms";
}

void SerialPortManager::endPacedReading()
{
    // The library reads again at every burst, and sees a failure of the port for itself.
    if (m_portNotifier && m_port->isOpen())
        m_portNotifier->setEnabled(true);
    forgetPacedReading();
    qCDebug(lcLink) << "Reading the port as it signals";
}

void SerialPortManager::forgetPacedReading()
{
    // The port closes: its notifier goes with it.
    m_paceTimer.stop();
    m_paced = false;
    m_portNotifier = nullptr;
    m_lastReadyRead.invalidate();
}

void SerialPortManager::readPaced()
{
    if (!m_paced || !m_port->isOpen()) {
        forgetPacedReading();
        return;
    }
    const bool readable = readDescriptor();
    const bool received = m_rxFed < m_rxPending.size();
    feedPending();
    // A tick with nothing to read: the stream has stopped. A failed read: the library finds
    // out what happened to the port and reports it.
    if (m_paced && (!readable || !received))
        endPacedReading();
}

void SerialPortManager::readAvailable()
{
    if (!m_port->isOpen())
        return;
    // Read straight into the shared buffer, whose capacity is kept between reads: no
    // allocation per read once it has grown to the usual burst.
    const qint64 available = qMin<qint64>(m_port->bytesAvailable(), INT_MAX - m_rxPending.size());
    if (available <= 0)
        return;
    const int old = m_rxPending.size();
    m_rxPending.resize(old + int(available));
    const qint64 n = m_port->read(m_rxPending.data() + old, available);
    m_rxPending.resize(old + int(qMax<qint64>(n, 0)));
}

bool SerialPortManager::readDescriptor()
{
    // Everything the port holds, in pieces as large as the buffer's spare room; false when the
    // port failed (the library's notifier then finds out why).
    const int descriptor = int(m_port->handle());
    if (descriptor < 0)
        return false;
    // A backlog larger than this waits for the next tick: the buffer stays bounded.
    constexpr int kMaxPending = 1 << 20;
    while (m_rxPending.size() < kMaxPending) {
        const int old = m_rxPending.size();
        // A backlog doubles the room rather than adding to it, so it is not copied over and
        // over; the capacity is kept for the next tick.
        if (m_rxPending.capacity() - old < kRxBufferReserve / 4)
            m_rxPending.reserve(qMin(kMaxPending, qMax(old + kRxBufferReserve, 2 * old)));
        const int room = m_rxPending.capacity() - old;
        m_rxPending.resize(old + room);
        const ssize_t n = ::read(descriptor, m_rxPending.data() + old, size_t(room));
        m_rxPending.resize(old + int(qMax<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        // The library's line settings (no minimum count) make an empty port read as nothing,
        // as a hung-up one does: either way the tick that finds nothing hands the port back
        // to the library, which tells them apart.
        if (n < room)
            return true;
    }
    return true;
}

void SerialPortManager::feedPending()
{
    // Inner calls (from a nested event loop) go on with the bytes the outer one has not fed yet,
    // so the stream stays in order. A packet is handled (and a nested loop can start) only at a
    // frame's closing delimiter, so the bytes are fed a frame at a time, up to and including
    // the delimiter, and the position is moved past them first: the outer loop re-reads it
    // after every frame.
    ++m_rxDepth;
    while (m_rxFed < m_rxPending.size()) {
        const char *begin = m_rxPending.constData() + m_rxFed;
        const auto left = size_t(m_rxPending.size() - m_rxFed);
        const void *delimiter = std::memchr(begin, 0, left);
        const size_t length
            = delimiter ? size_t(static_cast<const char *>(delimiter) - begin) + 1 : left;
        m_rxFed += int(length);
        packet_link_feed(reinterpret_cast<const uint8_t *>(begin), length, kLinkChannel);
    }
    // Everything is fed: start afresh at any depth, so a long nested loop does not grow it.
    m_rxPending.resize(0);
    m_rxFed = 0;
    --m_rxDepth;
}

void SerialPortManager::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || !m_port->isOpen())
        return;
    qDebug("error %d", int(error));
    qCInfo(lcLink).noquote() << "Serial port" << m_port->portName()
                             << "lost:" << m_port->errorString();
    forgetPacedReading();
    // The serial library keeps the port open after a resource error; close it so the timer
    // can find the base again.
    m_port->close();
    Q_EMIT connectedChanged(false);
}

int64_t SerialPortManager::linkWrite(const uint8_t *data, uint32_t length)
{
    if (!s_instance || length > uint32_t(INT_MAX))
        return 0;
    return s_instance->write(data, int(length));
}

void SerialPortManager::linkPacket(uint8_t *data, uint32_t length)
{
    if (s_instance)
        s_instance->dispatchPacket(data, length);
}
