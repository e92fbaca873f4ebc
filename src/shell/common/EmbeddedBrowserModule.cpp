#include "shell/common/EmbeddedBrowserModule.h"

#include "platform/Log.h"
#include "shell/common/UnavailableBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QOpenGLContext>

#include <map>

// Qt's own setter of the context every OpenGL context of the process may share with. The web
// engine needs one before it is loaded; set by the application attribute it would be made at
// start-up, which is the cost this module exists to avoid.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace lumora {

namespace {

struct LoadedModule {
    bool tried = false;
    EmbeddedBrowserModule::MakeBrowser makeBrowser = nullptr;
    QString error;
};

QString& modulePathOverride()
{
    static QString path;
    return path;
}

// Per path, so that a module a test pointed at does not stand for the program's own.
LoadedModule& module()
{
    static std::map<QString, LoadedModule> modules;
    return modules[EmbeddedBrowserModule::modulePath()];
}

// The context stays for the life of the process, as one made at start-up would.
void provideShareContext()
{
    if (QOpenGLContext::globalShareContext()) {
        return;
    }
    auto* context = new QOpenGLContext;
    if (!context->create()) {
        Log::line(QStringLiteral("web pages: no OpenGL context to share; the engine draws without one"));
    }
    qt_gl_set_global_share_context(context);
}

void loadOnce()
{
    LoadedModule& loaded = module();
    if (loaded.tried) {
        return;
    }
    loaded.tried = true;
    provideShareContext();
    // Kept loaded for the life of the process: the engine cannot be unloaded.
    QLibrary library(EmbeddedBrowserModule::modulePath());
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        loaded.error = library.errorString();
    } else {
        const auto version = reinterpret_cast<EmbeddedBrowserModule::InterfaceVersion>(library.resolve("lumora_embedded_browser_interface"));
        const auto make = reinterpret_cast<EmbeddedBrowserModule::MakeBrowser>(library.resolve("lumora_make_embedded_browser"));
        if (!version || !make) {
            loaded.error = QStringLiteral("%1 is not a web page module").arg(library.fileName());
        } else if (version() != EmbeddedBrowser::interfaceVersion) {
            loaded.error = QStringLiteral("%1 was built for another version of the program").arg(library.fileName());
        } else {
            loaded.makeBrowser = make;
        }
    }
    if (!loaded.error.isEmpty()) {
        Log::line(QStringLiteral("web pages: the web engine did not load: %1").arg(loaded.error));
    }
}

} // namespace

EmbeddedBrowser* EmbeddedBrowserModule::makeBrowser(const EmbeddedBrowser::Options& options, QWidget* parent)
{
    loadOnce();
    const LoadedModule& loaded = module();
    if (loaded.makeBrowser) {
        if (EmbeddedBrowser* browser = loaded.makeBrowser(&options, parent)) {
            return browser;
        }
    }
    return new UnavailableBrowser(loaded.error, parent);
}

bool EmbeddedBrowserModule::isLoaded()
{
    return module().makeBrowser != nullptr;
}

QString EmbeddedBrowserModule::modulePath()
{
    if (!modulePathOverride().isEmpty()) {
        return modulePathOverride();
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" LUMORA_MODULE_DIR_FROM_PROGRAM "/")
                           + QStringLiteral(LUMORA_WEB_PAGE_MODULE));
}

void EmbeddedBrowserModule::setModulePathForTesting(const QString& path)
{
    modulePathOverride() = path;
}

QString EmbeddedBrowserModule::loadError()
{
    return module().error;
}

} // namespace lumora
