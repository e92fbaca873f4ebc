#include "platform/SingleInstance.h"

#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace lumora {

namespace {

const QByteArray kReopen = QByteArrayLiteral("reopen");
const QByteArray kUrlPrefix = QByteArrayLiteral("url ");

} // namespace

QString SingleInstance::defaultServerName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        return QDir(runtime).filePath(QStringLiteral("lumora-music.socket"));
    }
    return QStringLiteral("lumora-music-%1").arg(::getuid());
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , serverName_(std::move(serverName))
    , trustedUserId_(::getuid())
{
}

bool SingleInstance::isTrustedPeer(const QLocalSocket& socket) const
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    const auto descriptor = socket.socketDescriptor();
    if (descriptor < 0
        || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials)) {
        return false;
    }
    return credentials.uid == trustedUserId_;
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::reopenMessage()
{
    return QString::fromLatin1(kReopen);
}

QString SingleInstance::urlMessage(const QString& url)
{
    return QString::fromLatin1(kUrlPrefix) + url;
}

QString SingleInstance::urlFromMessage(const QString& message)
{
    const QString prefix = QString::fromLatin1(kUrlPrefix);
    if (!message.startsWith(prefix)) {
        return {};
    }
    return message.mid(prefix.size());
}

bool SingleInstance::forwardToRunningInstance(const QString& message, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    if (!isTrustedPeer(socket)) {
        // Whoever listens there is not this user's instance: the URL goes to nobody.
        Log::line(QStringLiteral("not handing the launch to %1: it belongs to another user").arg(serverName_));
        socket.abort();
        return false;
    }
    QByteArray bytes = message.toUtf8();
    if (bytes.size() > MaximumMessageBytes - 1) {
        return false;
    }
    // One line per message: a URL holds no raw line break (it would be percent-encoded).
    bytes.replace('\n', ' ');
    bytes.append('\n');
    socket.write(bytes);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    // The running instance closes the connection once it has read the line.
    if (socket.state() == QLocalSocket::ConnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
}

bool SingleInstance::listen()
{
    if (isListening()) {
        return true;
    }
    // Somebody answers: that is the running instance. Qt replaces an existing socket file when
    // it restricts access to the user, so this test has to come before listening.
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (probe.waitForConnected(500)) {
        if (!isTrustedPeer(probe)) {
            // Another user's socket holds the name, and this user cannot replace it: the
            // program runs without answering later launches.
            Log::line(QStringLiteral("cannot listen for later launches: %1 belongs to another user").arg(serverName_));
        }
        probe.abort();
        return false;
    }
    // Nobody answers: whatever file is there was left behind by an instance that died.
    QLocalServer::removeServer(serverName_);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName_)) {
        Log::line(QStringLiteral("cannot listen for later launches: %1").arg(server->errorString()));
        return false;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    server_ = std::move(server);
    return true;
}

bool SingleInstance::isListening() const
{
    return server_ && server_->isListening();
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        if (!isTrustedPeer(*socket)) {
            Log::line(QStringLiteral("ignoring a connection from another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= MaximumMessageBytes) {
            Log::line(QStringLiteral("dropping an over-long message from a later launch"));
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray line = socket->readLine(MaximumMessageBytes).trimmed();
    socket->disconnectFromServer();
    emit messageReceived(QString::fromUtf8(line));
}

} // namespace lumora
