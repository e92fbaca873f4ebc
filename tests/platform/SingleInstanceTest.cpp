#include "platform/SingleInstance.h"

#include "support/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using lumora::SingleInstance;
using lumora::test::spin;
using lumora::test::waitUntil;

namespace {

QString socketPath(const QTemporaryDir& dir)
{
    return QDir(dir.path()).filePath(QStringLiteral("instance.socket"));
}

// The running instance answers from this thread's event loop while the later launch blocks,
// so the launch runs on a thread of its own.
bool forwardFromAnotherThread(const QString& name, const QString& message)
{
    bool forwarded = false;
    QThread* launch = QThread::create([&] {
        SingleInstance later(name);
        forwarded = later.forwardToRunningInstance(message);
    });
    launch->start();
    waitUntil([&] { return launch->isFinished(); }, 10000);
    launch->wait();
    delete launch;
    return forwarded;
}

} // namespace

TEST(SingleInstance, LaterLaunchHandsItsMessageToTheRunningInstance)
{
    QTemporaryDir dir;
    SingleInstance running(socketPath(dir));
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::messageReceived, [&](const QString& m) { received << m; });

    const QString url = QStringLiteral("lumoramusic://artist:Blue%20Caf%C3%A9");
    EXPECT_TRUE(forwardFromAnotherThread(running.serverName(), SingleInstance::urlMessage(url)));
    EXPECT_TRUE(forwardFromAnotherThread(running.serverName(), SingleInstance::reopenMessage()));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));

    EXPECT_EQ(SingleInstance::urlFromMessage(received.at(0)), url);
    EXPECT_TRUE(SingleInstance::urlFromMessage(received.at(1)).isNull());
    EXPECT_EQ(received.at(1), SingleInstance::reopenMessage());
}

TEST(SingleInstance, NoRunningInstanceMeansTheLaunchCarriesOn)
{
    QTemporaryDir dir;
    SingleInstance first(socketPath(dir));
    EXPECT_FALSE(first.forwardToRunningInstance(SingleInstance::reopenMessage(), 300));
    EXPECT_TRUE(first.listen());

    // A second instance must not take over the name while the first one answers.
    SingleInstance second(socketPath(dir));
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(first.isListening());
}

TEST(SingleInstance, SocketLeftBehindByADeadInstanceIsReplaced)
{
    QTemporaryDir dir;
    const QString path = socketPath(dir);
    // A bound socket file with nobody listening, as a crashed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    ASSERT_LT(std::size_t(bytes.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    SingleInstance restarted(path);
    ASSERT_TRUE(restarted.listen());
    QStringList received;
    QObject::connect(&restarted, &SingleInstance::messageReceived, [&](const QString& m) { received << m; });
    EXPECT_TRUE(forwardFromAnotherThread(path, SingleInstance::reopenMessage()));
    EXPECT_TRUE(waitUntil([&] { return received.size() == 1; }));
}

TEST(SingleInstance, DefaultNameIsPerUser)
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_EQ(SingleInstance::defaultServerName(), QDir(runtime.path()).filePath(QStringLiteral("lumora-music.socket")));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::defaultServerName(), QStringLiteral("lumora-music-%1").arg(::getuid()));
}

// Without a runtime folder of the user's own the socket's name is a guessable one in the shared
// temporary folder. Only an instance of the same user is trusted, either way round: a launch
// hands nothing to a listener of another user, and an instance reads nothing from one.
TEST(SingleInstance, OnlyAPeerOfTheSameUserIsTrusted)
{
    const uid_t someoneElse = ::getuid() + 1;
    QTemporaryDir dir;
    SingleInstance running(socketPath(dir));
    ASSERT_TRUE(running.listen());
    QStringList received;
    QObject::connect(&running, &SingleInstance::messageReceived, [&](const QString& m) { received << m; });

    // The listener as another user would see it: not one of theirs.
    bool forwarded = true;
    QThread* launch = QThread::create([&] {
        SingleInstance later(running.serverName());
        later.setTrustedUserId(someoneElse);
        forwarded = later.forwardToRunningInstance(SingleInstance::urlMessage(QStringLiteral("lumoramusic://artist:Secret")));
    });
    launch->start();
    waitUntil([&] { return launch->isFinished(); }, 10000);
    launch->wait();
    delete launch;
    EXPECT_FALSE(forwarded);
    // Nor does such a launch take the name over or mistake the listener for its own instance.
    SingleInstance other(running.serverName());
    other.setTrustedUserId(someoneElse);
    EXPECT_FALSE(other.listen());
    EXPECT_TRUE(running.isListening());

    // A listener that trusts only another user reads nothing from this one.
    running.setTrustedUserId(someoneElse);
    forwardFromAnotherThread(running.serverName(), SingleInstance::reopenMessage());
    spin(200);
    EXPECT_TRUE(received.isEmpty()) << received.join(QLatin1Char(',')).toStdString();

    running.setTrustedUserId(::getuid());
    EXPECT_TRUE(forwardFromAnotherThread(running.serverName(), SingleInstance::reopenMessage()));
    EXPECT_TRUE(waitUntil([&] { return received == QStringList{SingleInstance::reopenMessage()}; }));
}
