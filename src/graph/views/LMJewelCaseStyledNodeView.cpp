/*
 * Paints a white sheen over the upper left half of a node view, fading from 30 percent at the top
 * to nothing at the bottom edge.
 */
#include "graph/views/LMJewelCaseStyledNodeView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace lumora {

void LMJewelCaseStyledNodeView::decorateCGContext(QPainter& painter, const QRectF& r)
{
    painter.save();
    QPainterPath triangle;
    triangle.moveTo(r.topLeft());
    triangle.lineTo(r.topRight());
    triangle.lineTo(r.bottomLeft());
    triangle.closeSubpath();
    // Intersecting keeps whatever clip the caller has already set.
    painter.setClipPath(triangle, Qt::IntersectClip);
    QLinearGradient gloss(r.topLeft(), r.bottomLeft());
    gloss.setColorAt(0.0, QColor::fromRgbF(1, 1, 1, 0.3f));
    gloss.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.1f));
    gloss.setColorAt(1.0, QColor::fromRgbF(1, 1, 1, 0.0f));
    painter.fillRect(r, gloss);
    painter.restore();
}

} // namespace lumora
