#pragma once

#include "graph/layout/LMGraphAlgorithm.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

namespace lumora {

// Places the graph's nodes on an ellipse around a centre, in node order, starting at angle 0.
class LMCircularLayout : public LMGraphAlgorithm {
public:
    LMCircularLayout() = default;
    explicit LMCircularLayout(const std::shared_ptr<LMGraph>& graph);

    QPointF center() const { return center_; }
    void setCenter(QPointF center) { center_ = center; }
    QSizeF radii() const { return radii_; }
    void setRadii(QSizeF radii) { radii_ = radii; }
    void setRadius(double radius) { radii_ = QSizeF(radius, radius); }

    // One point per node: node i at angle i * 2 pi / n.
    QList<QPointF> calculate() const;

private:
    QPointF center_;
    QSizeF radii_;
};

} // namespace lumora
