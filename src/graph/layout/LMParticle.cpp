/*
 * Gathers forces on a point mass and turns them into movement through the shared force arithmetic.
 * Both applyForce() overloads add to one pending force, which the next stepForTimeInterval() uses
 * up, so a step's forces must all be applied before its move. Unlike stepping, translate() shifts
 * the position at once, even for an anchored particle.
 */
#include "graph/layout/LMParticle.h"

#include "graph/layout/LMForceArithmetic.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <cmath>

namespace lumora {

namespace fa = forcearithmetic;

LMParticle::LMParticle(float mass, float charge)
    : mass_(mass)
    , charge_(charge)
{
}

std::shared_ptr<LMParticle> LMParticle::particle()
{
    return std::make_shared<LMParticle>();
}

std::shared_ptr<LMParticle> LMParticle::particleWithMass(float mass)
{
    return std::make_shared<LMParticle>(mass);
}

std::shared_ptr<LMParticle> LMParticle::particleWithMass(float mass, float charge)
{
    return std::make_shared<LMParticle>(mass, charge);
}

float LMParticle::squaredDistanceFromPoint(QPointF point) const
{
    return fa::squaredDistance(position_.x(), position_.y(), point.x(), point.y());
}

float LMParticle::squaredDistanceFromParticle(const LMParticle& other) const
{
    return squaredDistanceFromPoint(other.position_);
}

float LMParticle::distanceFromPoint(QPointF point) const
{
    return std::sqrt(squaredDistanceFromPoint(point));
}

float LMParticle::distanceFromParticle(const LMParticle& other) const
{
    return std::sqrt(squaredDistanceFromParticle(other));
}

void LMParticle::applyForce(QPointF force)
{
    pendingForce_ += force;
}

void LMParticle::applyForce(float force, QPointF towardsPoint)
{
    float fx = 0.0f;
    float fy = 0.0f;
    // Splits the force along the unit direction: a force of 10 towards a point 3 right and 4 up in
    // coordinates adds (6, 8). A false result leaves the pending force untouched.
    if (fa::forceTowards(position_.x(), position_.y(), force, towardsPoint.x(), towardsPoint.y(), fx, fy)) {
        pendingForce_.rx() += fx;
        pendingForce_.ry() += fy;
    }
}

void LMParticle::translate(QPointF offset)
{
    position_ += offset;
}

void LMParticle::stepForTimeInterval(double dt)
{
    if (!anchored()) {
        // The null last argument means no speed cap; the other overload passes its cap by pointer.
        fa::move(position_.rx(), position_.ry(), pendingForce_.x(), pendingForce_.y(), mass_, dt, nullptr);
    }
    // Cleared for anchored particles too, so forces gathered while held cannot move the particle
    // after its release.
    pendingForce_ = QPointF();
}

void LMParticle::stepForTimeInterval(double dt, float maxMovementPerSecond)
{
    if (!anchored()) {
        fa::move(position_.rx(), position_.ry(), pendingForce_.x(), pendingForce_.y(), mass_, dt,
                 &maxMovementPerSecond);
    }
    pendingForce_ = QPointF();
}


void LMParticle::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeInteger(QStringLiteral("anchorCount"), anchorCount_);
    coder.encodeReal(QStringLiteral("charge"), charge_);
    coder.encodeReal(QStringLiteral("mass"), mass_);
    coder.encodePoint(QStringLiteral("pendingForce"), pendingForce_);
    coder.encodePoint(QStringLiteral("position"), position_);
}

// Missing keys do not fail the read: each falls back to zero, including the mass, although a newly
// constructed particle starts with mass 1.
bool LMParticle::initWithCoder(KeyedUnarchiver& coder)
{
    anchorCount_ = coder.decodeInteger(QStringLiteral("anchorCount")).value_or(0);
    charge_ = static_cast<float>(coder.decodeReal(QStringLiteral("charge")).value_or(0.0));
    mass_ = static_cast<float>(coder.decodeReal(QStringLiteral("mass")).value_or(0.0));
    pendingForce_ = coder.decodePoint(QStringLiteral("pendingForce")).value_or(QPointF());
    position_ = coder.decodePoint(QStringLiteral("position")).value_or(QPointF());
    return true;
}

} // namespace lumora
