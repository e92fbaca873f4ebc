/*
 * Paints a filled panel and then its rim along one shared path. The path is built from four
 * tangent arcs by RoundedRectDrawing.
 */
#include "shell/common/RoundedBox.h"

#include "shell/common/RoundedRectDrawing.h"

#include <QPainter>

#include <cmath>

namespace lumora {

// Bounds of 100 by 40 at the origin give edges at x 1 and 99 and y 1 and 39. The 2-pixel rim,
// centred on them, then just reaches the widget's border without being cut.
QPainterPath RoundedBox::outline(const QRect& bounds)
{
    const QRectF r = QRectF(bounds).adjusted(1, 1, -1, -1).toAlignedRect();
    const double minX = r.x() + 0.5;
    const double minY = r.y() + 0.5;
    const double w = r.width();
    const double h = r.height();
    auto point = [](double x, double y) { return QPointF(std::trunc(x), std::trunc(y)); };
    constexpr double radius = 4.0;
    QPainterPath path;
    // Starting in the middle of the top edge leaves a straight run before each corner, which
    // arcToPoint needs to find its tangent.
    path.moveTo(point(minX + w / 2, minY));
    RoundedRectDrawing::arcToPoint(path, point(minX + w, minY), point(minX + w, minY + h / 2), radius);
    RoundedRectDrawing::arcToPoint(path, point(minX + w, minY + h), point(minX + w / 2, minY + h), radius);
    RoundedRectDrawing::arcToPoint(path, point(minX, minY + h), point(minX, minY + h / 2), radius);
    RoundedRectDrawing::arcToPoint(path, point(minX, minY), point(minX + w / 2, minY), radius);
    path.closeSubpath();
    return path;
}

void RoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline(rect());
    painter.fillPath(path, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 1.0f));
    painter.strokePath(path, QPen(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f), 2.0));
}

} // namespace lumora
