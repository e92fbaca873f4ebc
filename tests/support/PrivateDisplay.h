#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace lumora::test {

// Tests that need the keyboard focus or the application's active state (window activation,
// popovers that close when the program goes inactive) cannot share an X server with other test
// processes, which take the focus away at any moment. Such tests call
// LUMORA_REQUIRE_PRIVATE_DISPLAY() first, and one test of the program runs them again in a
// child process on an X server of its own with runOnPrivateDisplay("Suite.*:Other.*").
constexpr const char* kPrivateDisplayVariable = "LUMORA_PRIVATE_DISPLAY";

inline bool onPrivateDisplay()
{
    return qEnvironmentVariableIsSet(kPrivateDisplayVariable);
}

#define LUMORA_REQUIRE_PRIVATE_DISPLAY()                                                                          \
    do {                                                                                                         \
        if (!::lumora::test::onPrivateDisplay()) {                                                               \
            GTEST_SKIP() << "runs on a display of its own (see runOnPrivateDisplay)";                            \
        }                                                                                                        \
    } while (false)

// Starts Xvfb, runs this test program with the gtest filter on it, and fails with the child's
// output when any of its tests fails.
inline void runOnPrivateDisplay(const QString& filter, int timeoutMs = 90000)
{
    if (onPrivateDisplay()) {
        GTEST_SKIP() << "already on the private display";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    QProcess server;
    server.setProgram(QStringLiteral("Xvfb"));
    server.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("+extension"), QStringLiteral("GLX"),
                         QStringLiteral("+render"), QStringLiteral("-noreset")});
    const int writeEnd = fds[1];
    server.setChildProcessModifier([writeEnd] { fcntl(writeEnd, F_SETFD, 0); });
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    ::close(fds[1]);
    QByteArray number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') {
        number.append(c);
    }
    ::close(fds[0]);
    ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
    environment.insert(QString::fromLatin1(kPrivateDisplayVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    const bool finished = child.waitForFinished(timeoutMs);
    const QByteArray output = child.readAll();
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    server.terminate();
    server.waitForFinished(5000);
    EXPECT_TRUE(finished) << "timed out:\n" << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ]")) << output.toStdString();
}

} // namespace lumora::test
