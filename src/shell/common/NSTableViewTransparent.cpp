/*
 * Clears the frame and the background fills of a table when it is constructed, on the view and its
 * viewport alike.
 */
#include "shell/common/NSTableViewTransparent.h"

namespace lumora {

NSTableViewTransparent::NSTableViewTransparent(QWidget* parent) : QTableView(parent)
{
    awakeFromNib();
}

void NSTableViewTransparent::awakeFromNib()
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    // Starting from a copy keeps the text and selection colours.
    QPalette clear = palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase}) {
        clear.setColor(role, Qt::transparent);
    }
    setPalette(clear);
    // Cells are painted on the viewport, so it needs the clear palette too.
    viewport()->setPalette(clear);
}

} // namespace lumora
