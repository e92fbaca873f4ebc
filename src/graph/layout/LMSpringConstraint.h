#pragma once

#include "graph/layout/LMParticle.h"
#include "platform/KeyedArchiving.h"

#include <QPointF>

#include <memory>

namespace lumora {

// A spring that pulls one particle towards a fixed point (the graph view's focus spring).
// Without a particle it does nothing.
//
// Archive: "anchorPoint", "particle", "springConstant".
class LMSpringConstraint : public KeyedArchiving {
public:
    explicit LMSpringConstraint(LMParticlePtr particle = nullptr, QPointF anchorPoint = QPointF());

    // Force = distance to the anchor point x spring constant, towards the anchor point.
    void apply();

    QPointF anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(QPointF point) { anchorPoint_ = point; }
    const LMParticlePtr& particle() const { return particle_; }
    void setParticle(LMParticlePtr particle) { particle_ = std::move(particle); }
    float springConstant() const { return springConstant_; }
    void setSpringConstant(float constant) { springConstant_ = constant; }

    QString archiveClassName() const override { return QStringLiteral("LMSpringConstraint"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    LMParticlePtr particle_;
    QPointF anchorPoint_;
    float springConstant_ = 10.0f;
};

using LMSpringConstraintPtr = std::shared_ptr<LMSpringConstraint>;

} // namespace lumora
