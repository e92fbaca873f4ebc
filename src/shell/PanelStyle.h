#pragma once

#include <QString>

namespace lumora {

// The looks of the program's own windows beside the main window (preferences, about, the
// video window), in the main window's colours.
class PanelStyle {
public:
    // A dark window with a bar of flat buttons ("#panelBar") and a bold white title.
    static QString darkWindowStyleSheet();
    // A light panel in the search page's grey, with flat buttons and small section headings.
    static QString lightPanelStyleSheet();
};

} // namespace lumora
