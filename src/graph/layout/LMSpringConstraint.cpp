/*
 * Turns the distance between a particle and a fixed point into a force on that particle, and saves
 * and restores the three values this needs.
 */
#include "graph/layout/LMSpringConstraint.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

LMSpringConstraint::LMSpringConstraint(LMParticlePtr particle, QPointF anchorPoint)
    : particle_(std::move(particle))
    , anchorPoint_(anchorPoint)
{
}

void LMSpringConstraint::apply()
{
    if (!particle_) {
        return;
    }
    // Grows linearly with distance: 3 units away at the initial constant of 10 gives 30, and none
    // at the anchor.
    const float force = particle_->distanceFromPoint(anchorPoint_) * springConstant_;
    particle_->applyForce(force, anchorPoint_);
}


void LMSpringConstraint::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodePoint(QStringLiteral("anchorPoint"), anchorPoint_);
    coder.encodeObject(QStringLiteral("particle"), particle_);
    coder.encodeReal(QStringLiteral("springConstant"), springConstant_);
}

bool LMSpringConstraint::initWithCoder(KeyedUnarchiver& coder)
{
    anchorPoint_ = coder.decodePoint(QStringLiteral("anchorPoint")).value_or(QPointF());
    particle_ = coder.decodeObjectOf<LMParticle>(QStringLiteral("particle"));
    // A missing constant becomes 0, not the member's initial 10, so such a spring exerts no force.
    springConstant_ = static_cast<float>(coder.decodeReal(QStringLiteral("springConstant")).value_or(0.0));
    return true;
}

} // namespace lumora
