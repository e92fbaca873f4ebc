#pragma once

#include <QString>

namespace lumora {

// Where the program keeps its files, after the XDG base-directory rules (the variables are read
// on every call, so tests may point them at temporary folders).
class XdgPaths {
public:
    static QString cacheHome();   // $XDG_CACHE_HOME or ~/.cache
    static QString dataHome();    // $XDG_DATA_HOME or ~/.local/share
    static QString configHome();  // $XDG_CONFIG_HOME or ~/.config

    // <cache home>/<bundle id>: the user caches folder named after the bundle identifier.
    static QString bundleCacheDirectory();
    // <data home>/LumoraMusic: the application-support folder.
    static QString applicationSupportDirectory();
};

} // namespace lumora
