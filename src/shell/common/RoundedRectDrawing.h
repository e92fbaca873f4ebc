#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace lumora {

// Rounded-rectangle drawing with the painter's current brush and pen.
class RoundedRectDrawing {
public:
    // Fills (strokes, with a 1-pixel line) a rectangle whose corners are ellipse quarters of
    // the given radii, each clamped to half the side.
    static void fillRoundedRect(QPainter& painter, const QRectF& rect, double radiusX, double radiusY);
    static void strokeRoundedRect(QPainter& painter, const QRectF& rect, double radiusX, double radiusY);

    // The path a corner-ellipse of ovalWidth x ovalHeight rounds: arcs of radius 1 in a space
    // scaled by the oval, so each corner spans ovalWidth by ovalHeight. A zero oval gives the
    // plain rectangle.
    static void addRoundedRectPath(QPainterPath& path, const QRectF& rect, float ovalWidth, float ovalHeight);
    static void fillRoundedRectPath(QPainter& painter, const QRectF& rect, float ovalWidth, float ovalHeight);
    static void strokeRoundedRectPath(QPainter& painter, const QRectF& rect, float ovalWidth, float ovalHeight);

    // From the path's current point, a line to where a circle of the radius touches the line
    // towards `corner`, then the arc round the corner to where it touches the line from
    // `corner` towards `towards` (the tangent arc of the path-drawing libraries).
    static void arcToPoint(QPainterPath& path, const QPointF& corner, const QPointF& towards, double radius);
};

} // namespace lumora
