/*
 * Keeps at most one open menu per slot and picks where a button's menu appears.
 */
#include "shell/common/ContextMenu.h"

#include <QCursor>
#include <QRect>
#include <QWidget>

namespace lumora {

void popUpContextMenu(QPointer<QMenu>& slot, QMenu* menu, const QPoint& at)
{
    if (slot && slot != menu) {
        slot->close();
    }
    // popup() returns while the menu is still open, so it must free itself later.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    slot = menu;
    menu->popup(at);
}

QPoint menuPointFor(const QWidget* button)
{
    const QPoint pointer = QCursor::pos();
    const QRect area(button->mapToGlobal(QPoint(0, 0)), button->size());
    return area.contains(pointer) ? pointer : area.bottomLeft();
}

} // namespace lumora
