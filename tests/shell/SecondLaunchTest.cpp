#include "shell/AppDelegateFixture.h"

#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

using lumora::SingleInstance;
using lumora::test::AppDelegateFixture;
using lumora::test::waitUntil;

namespace {

// The running instance is this test process; the later launch is the real program, started
// with the same per-user runtime folder.
class SecondLaunch : public AppDelegateFixture {
protected:
    void SetUp() override
    {
        AppDelegateFixture::SetUp();
        ASSERT_TRUE(runtime.isValid());
        instance = std::make_unique<SingleInstance>(QDir(runtime.path()).filePath(QStringLiteral("lumora-music.socket")));
        ASSERT_EQ(instance->serverName(), serverNameFor(runtime.path()));
        ASSERT_TRUE(instance->listen());
        QObject::connect(instance.get(), &SingleInstance::messageReceived, delegate.get(),
            &lumora::LMLumoraMusicOSXAppDelegate::handleInstanceMessage);
    }

    static QString serverNameFor(const QString& runtimePath)
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtimePath.toUtf8());
        const QString name = SingleInstance::defaultServerName();
        qputenv("XDG_RUNTIME_DIR", saved);
        return name;
    }

    // Runs the program; answers its exit code (-1 when it did not finish). What it wrote is
    // kept in output for the failure message.
    int launch(const QStringList& arguments)
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        program.setProcessEnvironment(environment);
        program.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumora-music")), arguments);
        if (!program.waitForStarted(5000)) {
            return -1;
        }
        // The running instance answers from this event loop while the launch waits.
        waitUntil([&] { return program.state() == QProcess::NotRunning; }, 15000);
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
            output = QString::fromLocal8Bit(program.readAll()).toStdString();
            return -1;
        }
        output = QString::fromLocal8Bit(program.readAll()).toStdString();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QTemporaryDir runtime;
    std::unique_ptr<SingleInstance> instance;
    std::string output;
};

} // namespace

TEST_F(SecondLaunch, ForwardsItsArtistUrlToTheRunningInstanceAndExits)
{
    window()->close();
    EXPECT_EQ(launch({QStringLiteral("lumoramusic://artist:Blue%20Caf%C3%A9")}), 0) << output;
    ASSERT_TRUE(waitUntil([&] { return window()->searchField()->text() == QStringLiteral("Blue Café"); }));
    // The URL brings the window back to the front.
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(SecondLaunch, WithoutArgumentsReopensTheWindow)
{
    window()->close();
    ASSERT_FALSE(window()->isVisible());
    EXPECT_EQ(launch({}), 0) << output;
    EXPECT_TRUE(waitUntil([&] { return window()->isVisible(); }));
    EXPECT_TRUE(window()->searchField()->text().isEmpty());
}
