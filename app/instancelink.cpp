/*
 * Lets one process per user own a named local socket. listen creates a QLocalServer under that
 * name. handOver, run by a later start, connects, writes one request line and waits for a reply
 * starting with "ok". Each incoming connection gets its own readyRead handler, which reads one
 * line, answers "ok", disconnects and emits requested with the trimmed text.
 */
#include "instancelink.h"

#include "applog.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// A request is one short line; anything longer is not ours.
constexpr int kMaxRequest = 64;

} // namespace

InstanceLink::InstanceLink(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name.isEmpty() ? defaultName() : name)
{
}

InstanceLink::~InstanceLink() = default;

QString InstanceLink::defaultName()
{
    const QByteArray folder
        = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toUtf8();
    // The name joins the user id with the first 12 hex digits of a SHA-1 of the data folder, so
    // different users or folders get different sockets.
    return QStringLiteral("tavik-configurator-%1-%2")
        .arg(uint(::getuid()))
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(12)));
}

bool InstanceLink::handOver(const QString &request, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    // Each of the three waits has the full timeoutMs, so a slow server can take up to three
    // timeouts before false is returned.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The answer says the request was taken; a server that hangs is not a running instance.
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readLine(kMaxRequest).startsWith("ok");
}

bool InstanceLink::listen()
{
    if (m_server)
        return true;
    auto *server = new QLocalServer(this);
    // UserAccessOption restricts the socket to the user that created it.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        // Left behind by a program that ended without closing it: nobody answered handOver().
        QLocalServer::removeServer(m_name);
        if (!server->listen(m_name)) {
            qCWarning(lcApp).noquote()
                << "A second start cannot reach this one:" << server->errorString();
            delete server;
            return false;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &InstanceLink::onNewConnection);
    return true;
}

void InstanceLink::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // A partial line longer than kMaxRequest drops the connection; a shorter one waits
                // for more data.
                if (socket->bytesAvailable() > kMaxRequest)
                    socket->abort();
                return;
            }
            const QString request = QString::fromUtf8(socket->readLine(kMaxRequest + 1)).trimmed();
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT requested(request);
        });
    }
}
