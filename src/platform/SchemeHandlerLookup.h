#pragma once

#include <QString>

namespace lumora {

// Whether the desktop has an application for links of a URL scheme ("spotify"). Opening a
// link on Linux hands it to a launcher that reports success whether or not anything takes
// the link, so a page that must tell the listener about a missing application asks here
// first. The shared lookup reads the desktop's own associations; tests install one of their
// own.
class SchemeHandlerLookup {
public:
    virtual ~SchemeHandlerLookup();

    virtual bool hasHandlerForScheme(const QString& scheme) const = 0;

    static const SchemeHandlerLookup& shared();
    // Installs a lookup the caller keeps alive; nullptr restores the desktop one.
    static void setShared(const SchemeHandlerLookup* lookup);
};

} // namespace lumora
