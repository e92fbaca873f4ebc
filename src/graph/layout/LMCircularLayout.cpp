/*
 * Spaces the nodes evenly round an ellipse; without a graph or nodes the list is empty.
 */
#include "graph/layout/LMCircularLayout.h"

#include "graph/model/LMGraph.h"

#include <cmath>
#include <numbers>

namespace lumora {

LMCircularLayout::LMCircularLayout(const std::shared_ptr<LMGraph>& graph)
{
    setGraph(graph);
}

QList<QPointF> LMCircularLayout::calculate() const
{
    QList<QPointF> points;
    const qsizetype count = graph() ? graph()->countOfNodes() : 0;
    if (count == 0) {
        return points;
    }
    points.reserve(count);
    // Four nodes give a step of pi / 2: with centre (0, 0) and radii 10 x 5 they land at about
    // (10, 0), (0, 5), (-10, 0), (0, -5).
    const double step = 2.0 * std::numbers::pi / double(count);
    double angle = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        points.append(QPointF(center_.x() + radii_.width() * std::cos(angle),
                              center_.y() + radii_.height() * std::sin(angle)));
        angle += step;
    }
    return points;
}

} // namespace lumora
