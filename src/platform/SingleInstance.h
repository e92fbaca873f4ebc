#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace lumora {

// Keeps the program to one running instance per user. A later launch hands its message (an
// artist URL, or "reopen") to the running instance over a local socket and exits; the running
// instance announces each message with messageReceived().
//
// Both ends check who is at the other end (the socket's peer credentials): a launch hands its
// message only to an instance of its own user, and an instance reads only from launches of its
// own user. Without a runtime folder the socket's name is a guessable one in the shared
// temporary folder, where anybody could listen first.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaximumMessageBytes = 64 * 1024;

    // The per-user name: a socket in $XDG_RUNTIME_DIR when there is one, else a name that
    // carries the user id (Qt puts that socket in the temporary folder, readable by the user
    // alone).
    static QString defaultServerName();

    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Sends the message to a running instance; false when none answers within the time.
    bool forwardToRunningInstance(const QString& message, int timeoutMs = 2000);

    // Starts answering later launches. A socket left behind by an instance that died is
    // removed; false when another instance listens already or the socket cannot be made.
    bool listen();
    bool isListening() const;

    QString serverName() const { return serverName_; }

    // The user whose instances are trusted: this process's own unless changed (tests pose as
    // another user this way).
    uid_t trustedUserId() const { return trustedUserId_; }
    void setTrustedUserId(uid_t user) { trustedUserId_ = user; }

    // The messages a launch sends.
    static QString reopenMessage();
    static QString urlMessage(const QString& url);
    // The URL a message carries, or a null string for "reopen" and anything unknown.
    static QString urlFromMessage(const QString& message);

signals:
    void messageReceived(const QString& message);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);
    // Whether the process at the other end of a connected socket runs as the trusted user.
    bool isTrustedPeer(const QLocalSocket& socket) const;

    QString serverName_;
    uid_t trustedUserId_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace lumora
