#pragma once

#include "platform/SchemeHandlerLookup.h"

#include <QStringList>

namespace lumora {

// The scheme handlers of the freedesktop.org associations between MIME types and
// applications: a scheme has a handler when an installed desktop entry takes
// "x-scheme-handler/<scheme>", as a default, an added association or through its own
// MimeType key, and no list of higher precedence removed that association.
//
// Lists are read from $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications and
// $XDG_DATA_DIRS/applications, in that order of precedence, each "<desktop>-mimeapps.list"
// (for the desktops of $XDG_CURRENT_DESKTOP) before "mimeapps.list". Desktop entries are
// found under the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS; an entry that is
// hidden or whose TryExec program is missing does not count. Read afresh on every question:
// the listener may install an application while the program runs.
class DesktopSchemeHandlerLookup : public SchemeHandlerLookup {
public:
    bool hasHandlerForScheme(const QString& scheme) const override;

    // The folders, in order of precedence, as the environment gives them now.
    static QStringList associationListFiles();
    static QStringList applicationFolders();
};

} // namespace lumora
