#pragma once

#include <QMenu>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace lumora {

// Pops the menu up at a screen point in place of the one the slot holds (which closes); the
// menu deletes itself once closed, and the slot lets go of it then.
void popUpContextMenu(QPointer<QMenu>& slot, QMenu* menu, const QPoint& at);

// Where a button's menu opens: at the pointer when the button was clicked, under the button
// when it was pressed by key.
QPoint menuPointFor(const QWidget* button);

} // namespace lumora
