#pragma once

#include "platform/KeyedArchiving.h"

#include <QPointF>
#include <QtGlobal>

#include <memory>

namespace lumora {

// A point mass of the force-directed layout: a position, the force gathered during the
// current step, a mass and a charge, and an anchor count (anchored while above 0).
//
// Positions and pending forces are doubles; mass, charge, distances and forces are single
// precision. A particle takes no lock: in the application every access runs under the graph
// view's lock.
//
// Archive: "anchorCount", "charge", "mass", "pendingForce", "position".
class LMParticle : public KeyedArchiving {
public:
    LMParticle() = default;
    explicit LMParticle(float mass, float charge = 0.0f);

    static std::shared_ptr<LMParticle> particle();
    static std::shared_ptr<LMParticle> particleWithMass(float mass);
    static std::shared_ptr<LMParticle> particleWithMass(float mass, float charge);

    bool anchored() const { return anchorCount_ > 0; }
    void anchor() { ++anchorCount_; }
    // No lower bound: a count below 0 needs as many anchor() calls to come back to 0.
    void weighAnchor() { --anchorCount_; }
    qint64 anchorCount() const { return anchorCount_; }
    void setAnchorCount(qint64 count) { anchorCount_ = count; }

    float squaredDistanceFromPoint(QPointF point) const;
    float squaredDistanceFromParticle(const LMParticle& other) const;
    float distanceFromPoint(QPointF point) const;
    float distanceFromParticle(const LMParticle& other) const;

    // Adds the vector to the pending force.
    void applyForce(QPointF force);
    // Adds a force of magnitude f directed towards the point; nothing when the point is the
    // particle's position or the force is not finite.
    void applyForce(float force, QPointF towardsPoint);
    void translate(QPointF offset);

    // Moves by the pending force / mass over dt (not when anchored), with or without a cap on
    // the speed, then clears the pending force either way.
    void stepForTimeInterval(double dt);
    void stepForTimeInterval(double dt, float maxMovementPerSecond);

    QPointF position() const { return position_; }
    void setPosition(QPointF position) { position_ = position; }
    QPointF pendingForce() const { return pendingForce_; }

    float mass() const { return mass_; }
    void setMass(float mass) { mass_ = mass; }
    float charge() const { return charge_; }
    void setCharge(float charge) { charge_ = charge; }

    QString archiveClassName() const override { return QStringLiteral("LMParticle"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    friend class LMForceDirectedLayout;
    void setPendingForce(QPointF force) { pendingForce_ = force; }

    float mass_ = 1.0f;
    float charge_ = 0.0f;
    QPointF position_;
    QPointF pendingForce_;
    qint64 anchorCount_ = 0;
};

using LMParticlePtr = std::shared_ptr<LMParticle>;

} // namespace lumora
