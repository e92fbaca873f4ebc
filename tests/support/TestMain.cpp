// The main of every test program: each test process gets its own temporary HOME and XDG
// folders (ctest runs every test case as a process of its own), then a QApplication.

#include "platform/BuildSettings.h"
#include "platform/RandomSource.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

// The software OpenGL driver keeps some allocations for the life of the process; with the driver
// kept loaded (below) the leak report can name its frames, and they are set aside.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libGLX_mesa.so\n";
}

namespace {

// Mesa unloads its software driver while the process exits, before the leak check runs; the
// driver's globals still point at its shader caches, and once they are unmapped those blocks
// look leaked in every test that draws. Keeping the driver loaded keeps them reachable.
void keepGraphicsDriverLoaded()
{
    QList<QByteArray> folders = qgetenv("LIBGL_DRIVERS_PATH").split(':');
    folders << "/usr/lib/x86_64-linux-gnu/dri" << "/usr/lib/aarch64-linux-gnu/dri" << "/usr/lib64/dri" << "/usr/lib/dri";
    for (const QByteArray& folder : folders) {
        if (!folder.isEmpty() && dlopen((folder + "/swrast_dri.so").constData(), RTLD_NOW | RTLD_NODELETE) != nullptr) {
            return;
        }
    }
}

} // namespace
#endif

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/lumora-test-XXXXXX"));
    if (!home.isValid()) {
        return 2;
    }
    const QByteArray root = home.path().toUtf8();
    for (const char* sub : {"cache", "data", "config", "runtime"}) {
        QDir(home.path()).mkpath(QLatin1String(sub));
    }
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("LUMORA_TEST_HOME", root);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

#if defined(__SANITIZE_ADDRESS__)
    keepGraphicsDriverLoaded();
#endif
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumoraMusic"));
    lumora::UserDefaults::resetStandardForTesting();

    // Every test draws the same random numbers unless LUMORA_TEST_SEED asks for others, so that
    // a failure seen once can be seen again.
    bool seedGiven = false;
    const qulonglong seed = qEnvironmentVariable("LUMORA_TEST_SEED").toULongLong(&seedGiven);
    lumora::RandomSource::shared().seed(seedGiven ? seed : 1);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
