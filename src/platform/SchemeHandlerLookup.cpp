/*
 * Keeps one process-wide scheme lookup: shared() returns the object last given to setShared(), or,
 * while that is null, a desktop lookup built on first need and kept until exit.
 */
#include "platform/SchemeHandlerLookup.h"

#include "platform/DesktopSchemeHandlerLookup.h"

namespace lumora {

namespace {

const SchemeHandlerLookup*& installed()
{
    static const SchemeHandlerLookup* lookup = nullptr;
    return lookup;
}

} // namespace

SchemeHandlerLookup::~SchemeHandlerLookup() = default;

const SchemeHandlerLookup& SchemeHandlerLookup::shared()
{
    if (installed() != nullptr) {
        return *installed();
    }
    static const DesktopSchemeHandlerLookup desktop;
    return desktop;
}

void SchemeHandlerLookup::setShared(const SchemeHandlerLookup* lookup)
{
    installed() = lookup;
}

} // namespace lumora
