/*
 * Turns child frames given in bottom-left coordinates into Qt's top-left ones by mirroring y
 * within the view's current height.
 */
#include "shell/common/FlippedView.h"

namespace lumora {

FlippedView::FlippedView(QWidget* parent) : QWidget(parent) {}

FlippedView::FlippedView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void FlippedView::awakeFromNib()
{
    const QRect bounds = rect();
    for (QObject* object : children()) {
        auto* view = qobject_cast<QWidget*>(object);
        if (view == nullptr || view->isWindow()) {
            continue;
        }
        QRect frame = view->geometry();
        // In a view 100 high, a child 20 high at y = 10 goes to 100 - (10 + 20) = 70. A second
        // call would put it back at 10.
        frame.moveTop(bounds.y() + bounds.height() - (frame.y() + frame.height()));
        view->setGeometry(frame);
    }
}

} // namespace lumora
