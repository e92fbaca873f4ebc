#include "graph/layout/LMSpringConstraint.h"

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
    const float force = particle_->distanceFromPoint(anchorPoint_) * springConstant_;
    particle_->applyForce(force, anchorPoint_);
}

} // namespace lumora
