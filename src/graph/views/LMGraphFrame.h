#pragma once

#include "graph/gl/LMSprite.h"
#include "graph/views/LMGraphNodeShape.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>
#include <vector>

namespace lumora {

// Everything one frame of the graph view shows, read from the graph, the layout and the node
// views under the map's lock and then drawn without it, by OpenGL or by QPainter. From back to
// front: the clear colour, the background picture, the edges, the node bodies (each with its
// pulse ring above it), the labels.
//
// Coordinates of the edges, bodies, rings and labels are layout coordinates; the camera maps a
// layout point l to the view point contentOffset + zoomScale * l.
struct LMGraphFrame {
    // A sprite with its top-left corner at the origin, drawn at its display size.
    struct Quad {
        LMSpritePtr sprite;
        QPointF origin;
    };
    // The grey ring around a node that waits for an answer (LMGraphNodeView::pulseFrame).
    struct Ring {
        LMGraphNodeShape shape = LMGraphNodeShapeEllipse;
        float centerX = 0;
        float centerY = 0;
        float radiusX = 0;
        float radiusY = 0;
        float alpha = 0;
        float cornerRadius = 0;
        bool fakeAntialias = false;
        bool operator==(const Ring&) const = default;
    };
    struct Body {
        std::optional<Quad> quad;
        std::optional<Ring> ring;
    };

    QSize size;
    QColor clearColor;
    bool opaque = true;
    bool debug = false;
    LMSpritePtr background;
    bool hasGraph = false;
    QPointF contentOffset;
    float zoomScale = 1.0f;
    QRectF contentFrame;
    // Pairs of end points, x and y each.
    std::vector<float> edgeVertices;
    QColor edgeColor;
    // The edges' width in pixels (the edge width times the zoom scale).
    float edgeLineWidth = 0;
    std::vector<Body> bodies;
    std::vector<Quad> labels;

    // The view point of a layout point.
    QPointF toView(QPointF layoutPoint) const
    {
        return contentOffset + static_cast<double>(zoomScale) * layoutPoint;
    }

    // Whether this frame would show what `shown` shows: the same sprites, rings, colours,
    // camera and size, and every position within `tolerance` view pixels of where it was.
    bool looksLike(const LMGraphFrame& shown, double tolerance) const;
};

} // namespace lumora
