#pragma once

#include "shell/common/EmbeddedBrowser.h"

#include <QString>

namespace lumora {

// Makes embedded web pages. The web engine is large and makes an OpenGL context of its own, so
// it sits in a module of its own, loaded when the first page is made rather than at start-up.
class EmbeddedBrowserModule {
public:
    // The module's entry points.
    using MakeBrowser = EmbeddedBrowser* (*)(const EmbeddedBrowser::Options* options, QWidget* parent);
    using InterfaceVersion = int (*)();

    // A page owned by its parent. When the module cannot be loaded the page says so and every
    // load fails, so the windows that use it end as they do without a network.
    static EmbeddedBrowser* makeBrowser(const EmbeddedBrowser::Options& options, QWidget* parent);

    // Whether the engine has been loaded into this process.
    static bool isLoaded();
    // Where the module is looked for: beside the program, as installed and in the build tree.
    static QString modulePath();
    // Why it could not be loaded, empty while it has not been tried or was loaded.
    static QString loadError();

    // Makes the pages from another module (empty: the program's own again).
    static void setModulePathForTesting(const QString& path);
};

} // namespace lumora
