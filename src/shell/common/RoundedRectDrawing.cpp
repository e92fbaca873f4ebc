/*
 * Builds rounded rectangles in two ways and fills or strokes them with the painter's brush or pen.
 * One way takes corner radii and leaves the path to Qt; the other takes the size of a corner oval
 * and joins four arcs from arcToPoint, which also serves callers directly.
 */
#include "shell/common/RoundedRectDrawing.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace lumora {

namespace {

QPainterPath roundedRect(const QRectF& rect, double radiusX, double radiusY)
{
    QPainterPath path;
    path.addRoundedRect(rect, std::min(radiusX, rect.width() / 2.0), std::min(radiusY, rect.height() / 2.0));
    return path;
}

double length(const QPointF& p)
{
    return std::hypot(p.x(), p.y());
}

} // namespace

void RoundedRectDrawing::fillRoundedRect(QPainter& painter, const QRectF& rect, double radiusX, double radiusY)
{
    painter.fillPath(roundedRect(rect, radiusX, radiusY), painter.brush());
}

void RoundedRectDrawing::strokeRoundedRect(QPainter& painter, const QRectF& rect, double radiusX, double radiusY)
{
    // The width is changed on a copy, so the painter's own pen stays as it was.
    QPen pen = painter.pen();
    pen.setWidthF(1.0);
    painter.strokePath(roundedRect(rect, radiusX, radiusY), pen);
}

void RoundedRectDrawing::arcToPoint(QPainterPath& path, const QPointF& corner, const QPointF& towards, double radius)
{
    const QPointF start = path.currentPosition();
    const QPointF toStart = start - corner;
    const QPointF toEnd = towards - corner;
    const double lengthStart = length(toStart);
    const double lengthEnd = length(toEnd);
    if (radius <= 0.0 || lengthStart == 0.0 || lengthEnd == 0.0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u = toStart / lengthStart;
    const QPointF v = toEnd / lengthEnd;
    // Rounding can push the product just past 1, where acos has no result.
    const double cosine = std::clamp(u.x() * v.x() + u.y() * v.y(), -1.0, 1.0);
    const double angle = std::acos(cosine);
    // At angle 0 the tangent length would grow without bound, and at a straight angle u + v has no
    // direction to normalise.
    if (angle < 1e-9 || std::numbers::pi - angle < 1e-9) {
        path.lineTo(corner); // the three points are in line: no arc
        return;
    }
    const double tangent = radius / std::tan(angle / 2.0);
    const QPointF first = corner + u * tangent;
    const QPointF second = corner + v * tangent;
    const QPointF bisector = (u + v) / length(u + v);
    const QPointF centre = corner + bisector * (radius / std::sin(angle / 2.0));
    path.lineTo(first);
    // Qt's angles run counter-clockwise on screen, that is with y pointing up.
    const double startAngle = std::atan2(-(first.y() - centre.y()), first.x() - centre.x()) * 180.0 / std::numbers::pi;
    const double endAngle = std::atan2(-(second.y() - centre.y()), second.x() - centre.x()) * 180.0 / std::numbers::pi;
    double sweep = endAngle - startAngle;
    // Takes the short way round, as a tangent arc is always less than a half turn: from 170 to
    // -170 degrees the difference of -340 becomes 20.
    while (sweep > 180.0) {
        sweep -= 360.0;
    }
    while (sweep < -180.0) {
        sweep += 360.0;
    }
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startAngle, sweep);
}

void RoundedRectDrawing::addRoundedRectPath(QPainterPath& path, const QRectF& rect, float ovalWidth, float ovalHeight)
{
    if (ovalWidth == 0.0f || ovalHeight == 0.0f) {
        path.addRect(rect);
        return;
    }
    // The rectangle measured in ovals: 100 by 50 with an oval of 20 by 10 gives 5 by 5, and
    // scaling back stretches each unit arc to 20 by 10.
    const double fw = rect.width() / ovalWidth;
    const double fh = rect.height() / ovalHeight;
    QPainterPath unit;
    unit.moveTo(fw, fh / 2.0);
    arcToPoint(unit, {fw, fh}, {fw / 2.0, fh}, 1.0);
    arcToPoint(unit, {0.0, fh}, {0.0, fh / 2.0}, 1.0);
    arcToPoint(unit, {0.0, 0.0}, {fw / 2.0, 0.0}, 1.0);
    arcToPoint(unit, {fw, 0.0}, {fw, fh / 2.0}, 1.0);
    unit.closeSubpath();
    // Points are scaled first and then moved, though the calls read the other way. Mapping a
    // separate path leaves what the caller's path already holds untouched.
    QTransform transform;
    transform.translate(rect.x(), rect.y());
    transform.scale(ovalWidth, ovalHeight);
    path.addPath(transform.map(unit));
}

void RoundedRectDrawing::fillRoundedRectPath(QPainter& painter, const QRectF& rect, float ovalWidth, float ovalHeight)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    addRoundedRectPath(path, rect, ovalWidth, ovalHeight);
    painter.fillPath(path, painter.brush());
}

void RoundedRectDrawing::strokeRoundedRectPath(QPainter& painter, const QRectF& rect, float ovalWidth, float ovalHeight)
{
    QPainterPath path;
    addRoundedRectPath(path, rect, ovalWidth, ovalHeight);
    painter.strokePath(path, painter.pen());
}

} // namespace lumora
