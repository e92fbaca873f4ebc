/*
 * Runs the application against a local service process and checks which usage events the service
 * logs as the keyboard focus moves. The fixture starts the service, points the build settings at
 * the file it writes, and then launches the application delegate. Events are read back from the
 * service's log, so a check covers the whole path from a focus change to the logged line. An
 * external tool moves the focus to another program and back, and the session values tell which
 * events belong together.
 */
#include "platform/BuildSettings.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "support/PrivateDisplay.h"
#include "support/RecordingAlertPresenter.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::waitUntil;

// The program against the local services on a display of its own, where the test decides which
// program holds the keyboard focus.
class UsageReporting : public ::testing::Test {
protected:
    // The order matters: the settings file must be written, and the settings reloaded from it,
    // before the delegate is made and launched. Callers wrap this in ASSERT_NO_FATAL_FAILURE,
    // because a failed ASSERT here leaves only this method.
    void start()
    {
        ASSERT_TRUE(state.isValid());
        const QString settings = state.filePath(QStringLiteral("settings.ini"));
        logPath = state.filePath(QStringLiteral("services.log"));
        services.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumora-local-services")),
                       {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--settings-out"), settings,
                        QStringLiteral("--log"), logPath});
        ASSERT_TRUE(services.waitForStarted(5000));
        // A started process has not necessarily written its settings yet, so the file is polled
        // until it has content.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(settings).size() > 0; }, 10000));
        qputenv("LUMORA_SETTINGS", settings.toUtf8());
        BuildSettings::reload();

        delegate = std::make_unique<LMLumoraMusicOSXAppDelegate>();
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
    }

    void TearDown() override
    {
        // The application goes first, while the service it talks to is still running.
        delegate.reset();
        if (services.state() == QProcess::NotRunning) {
            return;
        }
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished();
        }
        services.kill();
        services.waitForFinished();
        qunsetenv("LUMORA_SETTINGS");
        BuildSettings::reload();
    }

    // The usage events the service logged, in order: (name, session).
    QList<QPair<QString, QString>> events() const
    {
        // The log is read afresh on each call, so callers can poll this method. A log that can't
        // be opened counts as no events.
        QFile file(logPath);
        QList<QPair<QString, QString>> found;
        if (!file.open(QIODevice::ReadOnly)) {
            return found;
        }
        // The multiline option lets ^ match at the start of every line. "usage event activated
        // session=ab12" gives ("activated", "ab12").
        static const QRegularExpression line(QStringLiteral("^usage event (\\w+) session=(\\w+)"), QRegularExpression::MultilineOption);
        auto it = line.globalMatch(QString::fromUtf8(file.readAll()));
        while (it.hasNext()) {
            const auto match = it.next();
            found.append({match.captured(1), match.captured(2)});
        }
        return found;
    }

    // Another program's window takes the keyboard focus.
    void focusAnotherProgram()
    {
        other.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("lumoraother"), QStringLiteral("another program")});
        ASSERT_TRUE(other.waitForStarted(5000));
        QProcess search;
        // The search waits until a window of that class name exists, as a started process may not
        // have opened one yet.
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--classname"), QStringLiteral("lumoraother")});
        ASSERT_TRUE(search.waitForFinished(10000));
        // The output has one window id per line and the first is taken. value(0) gives an empty
        // string when there is none, which the next check catches.
        const QString window = QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
        ASSERT_FALSE(window.isEmpty());
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}), 0);
    }

    // Members are destroyed in reverse order, so the temporary directory outlasts the processes
    // that use its files.
    QTemporaryDir state;
    QString logPath;
    QProcess services;
    QProcess other;
    test::RecordingAlertPresenter alerts;
    std::unique_ptr<LMLumoraMusicOSXAppDelegate> delegate;
};

TEST_F(UsageReporting, ActivatedAtStartDeactivatedWhenAnotherProgramTakesTheFocus)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(start());
    LumoraWindow* window = delegate->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    ASSERT_TRUE(waitUntil([&] { return events().size() == 1; }, 10000));
    EXPECT_EQ(events().at(0).first, QStringLiteral("activated"));

    // Focus moving to another window of the program is no change of its state.
    QWidget second;
    second.resize(200, 100);
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    second.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == second.windowHandle(); }));
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    // An unwanted event would reach the log with a delay, so time passes before the count is
    // checked.
    test::spin(800);
    EXPECT_EQ(events().size(), 1);

    focusAnotherProgram();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
    ASSERT_TRUE(waitUntil([&] { return events().size() == 2; }, 10000));
    // This copy keeps the first session's value for the comparison after the focus returns.
    const auto logged = events();
    EXPECT_EQ(logged.at(1).first, QStringLiteral("deactivated"));
    EXPECT_EQ(logged.at(1).second, logged.at(0).second) << "a deactivation ends the session of its activation";

    // And back: the listener clicks into the window again.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                                            QString::number(window->winId())}), 0);
    // Returning logs a third event, and it must carry a new session value, as the earlier session
    // ended with the deactivation.
    ASSERT_TRUE(waitUntil([&] { return events().size() == 3; }, 10000));
    EXPECT_EQ(events().at(2).first, QStringLiteral("activated"));
    EXPECT_NE(events().at(2).second, logged.at(0).second);
}

} // namespace
} // namespace lumora
