#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace lumora::test {

// Tests that need the keyboard focus, the application's active state (window activation,
// popovers that close when the program goes inactive), the X selection or the server's own
// pixels cannot share an X server with other test processes, which take those away at any
// moment. Such a test starts with LUMORA_REQUIRE_PRIVATE_DISPLAY(): on the shared display the
// test runs itself again in a child process on an X server of its own and takes the child's
// result as its own; in that child it goes on.
constexpr const char* kPrivateDisplayVariable = "LUMORA_PRIVATE_DISPLAY";

inline bool onPrivateDisplay()
{
    return qEnvironmentVariableIsSet(kPrivateDisplayVariable);
}

// An Xvfb of its own for as long as the object lives; display() is empty when it did not start.
class PrivateXServer {
public:
    PrivateXServer()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        // Xvfb writes its display number into the inherited write end once it accepts clients.
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("+extension"), QStringLiteral("GLX"),
                              QStringLiteral("+render"), QStringLiteral("-noreset")});
        const int writeEnd = fds[1];
        server_.setChildProcessModifier([writeEnd] { fcntl(writeEnd, F_SETFD, 0); });
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start();
        ::close(fds[1]);
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') {
            number.append(c);
        }
        ::close(fds[0]);
        if (!number.isEmpty()) {
            display_ = QStringLiteral(":") + QString::fromLatin1(number);
        }
    }

    ~PrivateXServer()
    {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished();
        }
    }

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    QString display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

// On the shared display: runs the current test in a child process on a private X server,
// records the child's failures as this test's and answers true (the caller returns). On the
// private display: answers false, and the test goes on.
inline bool rerunCurrentTestOnPrivateDisplay(int timeoutMs = 100000)
{
    if (onPrivateDisplay()) {
        return false;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name());

    PrivateXServer server;
    if (server.display().isEmpty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return true;
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display());
    environment.insert(QString::fromLatin1(kPrivateDisplayVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + name});
    const bool finished = child.waitForFinished(timeoutMs);
    const QByteArray output = child.readAll();
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    // ctest counts a test whose output holds gtest's skip marker as skipped, a failed one too:
    // the child's output is shown with the marker disarmed, and the check does not spell it.
    const QByteArray skipMarker = QByteArrayLiteral("[  SKIPPED ]");
    const std::string shown = "\n--- " + name.toStdString() + " on " + server.display().toStdString() + " ---\n" +
        QByteArray(output).replace(skipMarker, "[ skipped ]").toStdString();
    EXPECT_TRUE(finished) << "timed out" << shown;
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) << shown;
    // Exactly this test ran and passed (a skip or a filter matching nothing is no pass).
    const bool passedAlone = output.contains("[  PASSED  ] 1 test.") && !output.contains(skipMarker);
    EXPECT_TRUE(passedAlone) << "the test did not pass on its own" << shown;
    return true;
}

#define LUMORA_REQUIRE_PRIVATE_DISPLAY()                                                                          \
    do {                                                                                                         \
        if (::lumora::test::rerunCurrentTestOnPrivateDisplay()) {                                                \
            return;                                                                                              \
        }                                                                                                        \
    } while (false)

} // namespace lumora::test
