#pragma once

#include <cmath>

// The layout's arithmetic, shared by the particles and the layout's step so that both give
// the same results to the bit. Positions and pending forces are doubles; differences,
// distances and forces are rounded to single precision, as the layout has always computed
// them. Nothing here may be contracted into multiply-adds (the build disables contraction).
namespace lumora::forcearithmetic {

// Coulomb's constant in SI units, negated: with equal charges the pair force is negative,
// which pushes each particle away from the other.
inline constexpr double kNegativeCoulomb = -8987551787.368176;

// The squared distance from (x, y) to (px, py), in single precision.
inline float squaredDistance(double x, double y, double px, double py)
{
    const float dx = static_cast<float>(px - x);
    const float dy = static_cast<float>(py - y);
    return dx * dx + dy * dy;
}

// The force of magnitude f on a particle at (x, y) directed towards (px, py), as the pair of
// components that the particle's pending force grows by. False when the point coincides with
// the particle (no direction), or when the force is not finite: such a force is not applied,
// so that no NaN or infinity can reach a position.
inline bool forceTowards(double x, double y, float f, double px, double py, float& fx, float& fy)
{
    const float dx = static_cast<float>(px - x);
    const float dy = static_cast<float>(py - y);
    if (dx == 0.0f && dy == 0.0f) {
        return false;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    fx = dx / length * f;
    fy = dy / length * f;
    return std::isfinite(fx) && std::isfinite(fy);
}

// The repulsion between two particles at squared distance d2 (not 0), for K = q * q times
// kNegativeCoulomb: the division runs in double precision and the result is stored in single.
inline float repulsion(double chargeTerm, float d2)
{
    return static_cast<float>(chargeTerm / static_cast<double>(d2));
}

// The spring force along an edge of weight w and length d: rest length 10 * w, spring
// constant k, halved because both ends receive it.
inline float springForce(float weight, float distance, float springConstant)
{
    return (weight * -10.0f + distance) * springConstant * 0.5f;
}

// First-order motion: the particle moves by force / mass, capped at maxSpeed when the cap is
// given, over dt seconds. A displacement that is not finite is not applied.
inline void move(double& x, double& y, double forceX, double forceY, float mass, double dt,
                 const float* maxSpeed)
{
    double vx = forceX / static_cast<double>(mass);
    double vy = forceY / static_cast<double>(mass);
    if (maxSpeed) {
        const float cap = *maxSpeed;
        const float capSquared = cap * cap;
        const double speedSquared = vx * vx + vy * vy;
        if (speedSquared > static_cast<double>(capSquared)) {
            const double speed = std::sqrt(speedSquared);
            vx = vx / speed * static_cast<double>(cap);
            vy = vy / speed * static_cast<double>(cap);
        }
    }
    const double sx = vx * dt;
    const double sy = vy * dt;
    if (std::isfinite(sx) && std::isfinite(sy)) {
        x += sx;
        y += sy;
    }
}

} // namespace lumora::forcearithmetic
