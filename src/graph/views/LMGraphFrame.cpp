/*
 * Decides whether a new frame would look different from the one already shown. looksLike first
 * compares the single fields and list sizes, then walks edges, bodies and labels in drawing order
 * and stops at the first difference.
 */
#include "graph/views/LMGraphFrame.h"

#include <cmath>

namespace lumora {

namespace {

bool closeTo(QPointF a, QPointF b, double tolerance)
{
    // Each axis is tested alone: points 3 and 4 apart pass a tolerance of 4.
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

bool sameQuad(const LMGraphFrame::Quad& a, const LMGraphFrame::Quad& b, double tolerance)
{
    return a.sprite == b.sprite && closeTo(a.origin, b.origin, tolerance);
}

} // namespace

bool LMGraphFrame::looksLike(const LMGraphFrame& shown, double tolerance) const
{
    // Equal list sizes let the loops below index both frames with one counter.
    if (size != shown.size || clearColor != shown.clearColor || opaque != shown.opaque || debug != shown.debug ||
        background != shown.background || hasGraph != shown.hasGraph || contentOffset != shown.contentOffset ||
        zoomScale != shown.zoomScale || edgeColor != shown.edgeColor || edgeLineWidth != shown.edgeLineWidth ||
        edgeVertices.size() != shown.edgeVertices.size() || bodies.size() != shown.bodies.size() ||
        labels.size() != shown.labels.size() || (debug && contentFrame != shown.contentFrame)) {
        return false;
    }
    // Positions are compared in layout units: the tolerance is in view pixels.
    const double layoutTolerance = zoomScale > 0 ? tolerance / static_cast<double>(zoomScale) : 0.0;
    // At zoom 2, a tolerance of 0.5 pixels allows 0.25 units here.
    for (size_t i = 0; i < edgeVertices.size(); ++i) {
        if (std::fabs(edgeVertices[i] - shown.edgeVertices[i]) > layoutTolerance) {
            return false;
        }
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        const Body& a = bodies[i];
        const Body& b = shown.bodies[i];
        // Presence is compared first, so b.quad is set whenever a.quad is. Rings get no tolerance.
        if (a.quad.has_value() != b.quad.has_value() || a.ring != b.ring ||
            (a.quad && !sameQuad(*a.quad, *b.quad, layoutTolerance))) {
            return false;
        }
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        if (!sameQuad(labels[i], shown.labels[i], layoutTolerance)) {
            return false;
        }
    }
    return true;
}

} // namespace lumora
