#include "shell/common/DividerView.h"

#include <QPainter>

namespace lumora {

void DividerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.4f), 1.0));
    // The line sits on the bottom edge, where a bottom-left view has y = 0.
    const double y = height() - 0.5;
    painter.drawLine(QPointF(-10, y), QPointF(width() + 10, y));
}

} // namespace lumora
