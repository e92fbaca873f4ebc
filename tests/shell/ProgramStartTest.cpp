// What the program has loaded by the time its first window is on screen, read from the real
// program's memory map: the search page needs neither the web engine nor an OpenGL context.

#include "support/PrivateDisplay.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The shared objects mapped into a process.
QStringList mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so")) {
            const QString path = QString::fromLocal8Bit(line.mid(slash));
            if (!libraries.contains(path)) {
                libraries.append(path);
            }
        }
    }
    return libraries;
}

} // namespace

TEST(ProgramStart, TheFirstWindowComesUpWithoutTheWebEngineOrAnOpenGLContext)
{
    // A window of another program on the shared display could take the focus from other tests.
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    QTemporaryDir home;
    QTemporaryDir runtime;
    ASSERT_TRUE(home.isValid() && runtime.isValid());
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A user of its own: no running instance to hand over to, no saved state.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(environment);
    program.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumora-music")), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // Its window on screen, found by the process that owns it.
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(program.processId())});
    const bool shown = search.waitForFinished(30000) && search.exitCode() == 0;
    // Whatever the first paint sets off, given the time to happen.
    lumora::test::spin(500);
    const QStringList libraries = mappedLibraries(program.processId());
    program.kill();
    program.waitForFinished();
    ASSERT_TRUE(shown) << program.readAll().toStdString();
    ASSERT_FALSE(libraries.isEmpty());

    for (const QString& library : libraries) {
        EXPECT_FALSE(library.contains(QStringLiteral("libQt6WebEngine"))) << library.toStdString();
        // Qt's OpenGL plugin for X, loaded with the first OpenGL context (and the driver with it;
        // the driver alone proves nothing: leak-checked builds keep it loaded from the start).
        EXPECT_FALSE(library.contains(QStringLiteral("xcbglintegrations"))) << library.toStdString();
    }
}
