/*
 * Moves particles by explicit steps: each step first adds up repulsion between pairs, then edge
 * springs, then anchor springs in the particles' force sums, and finally turns those sums into
 * movement and clears them. Positions are doubles while offsets and forces are floats, so the
 * order of additions and the place of each narrowing decide the last bits. A caller fills the
 * public vectors and nodeCount first, then calls advanceBy().
 */
#pragma once

// A plain, line-by-line rendering of the layout's step, kept apart from the real layout so that
// the real one (arrays, vectors, threads) can be checked against it to the bit. It shares no
// arithmetic with the layout; only the random draws come from the same source.

#include "graph/layout/LMRandom.h"

#include <QtGlobal>

#include <cmath>
#include <vector>

namespace lumora::test {

struct OracleParticle {
    double x = 0;
    double y = 0;
    double forceX = 0;
    double forceY = 0;
    float mass = 1.0f;
    // Above zero, step() leaves the particle where it is, whatever forces act on it.
    qint64 anchorCount = 0;
};

// Both ends are indexes into particles; step() skips an edge with an end outside it.
struct OracleEdge {
    qsizetype source;
    qsizetype target;
    float weight;
};

// Ties a particle to a fixed point; particle has to be a valid index into particles.
struct OracleConstraint {
    qsizetype particle;
    double anchorX;
    double anchorY;
    float springConstant;
};

class LayoutOracle {
public:
    std::vector<OracleParticle> particles;
    std::vector<OracleEdge> edges;
    std::vector<OracleConstraint> constraints;
    // Particles from this index on take no part in repulsion, but edges and constraints still act
    // on them.
    qsizetype nodeCount = 0;
    float nodeCharge = 0.01f;
    float springConstant = 1.0f;
    float maxMovement = 150.0f;

    void advanceBy(double dt)
    {
        if (dt <= 0.1) {
            step(dt);
            return;
        }
        // Equal steps of at most about 0.1: a dt of 0.25 gives 3 steps of 0.0833.
        const long long n = static_cast<long long>(std::ceil(dt / 0.1));
        for (long long i = 0; i < n; ++i) {
            step(dt / double(n));
        }
    }

    void step(double dt)
    {
        const qsizetype n = nodeCount;
        const float q = nodeCharge;
        if (particles.empty()) {
            return;
        }
        // The square is tested, so a charge whose square rounds to zero also skips the loop, and
        // with it the random draws.
        if (q * q != 0.0f) {
            const double K = double(q * q) * -8987551787.368176;
            const qsizetype length = qsizetype(particles.size());
            for (qsizetype i = 0; i < length; ++i) {
                for (qsizetype j = i + 1; j < n && j < length; ++j) {
                    OracleParticle& pi = particles[std::size_t(i)];
                    OracleParticle& pj = particles[std::size_t(j)];
                    float d2 = squaredDistance(pi, pj.x, pj.y);
                    if (d2 == 0.0f) {
                        // Two draws, x before y, and only pj moves: another order would give
                        // different positions from the same random sequence.
                        const float offsetX = LMRandom::uniformFloatFrom(-0.001f, 0.001f);
                        const float offsetY = LMRandom::uniformFloatFrom(-0.001f, 0.001f);
                        pj.x += offsetX;
                        pj.y += offsetY;
                        d2 = squaredDistance(pi, pj.x, pj.y);
                        if (d2 == 0.0f) {
                            continue;
                        }
                    }
                    // Negative, so it pushes apart: with charge 0.01, K is about -898755, and at
                    // distance 100 f is about -89.9.
                    const float f = float(K / double(d2));
                    const double pjx = pj.x;
                    const double pjy = pj.y;
                    const double pix = pi.x;
                    const double piy = pi.y;
                    applyForceTowards(pi, f, pjx, pjy);
                    applyForceTowards(pj, f, pix, piy);
                }
            }
        }
        for (const OracleEdge& edge : edges) {
            if (edge.source < 0 || edge.target < 0 || edge.source >= qsizetype(particles.size())
                || edge.target >= qsizetype(particles.size())) {
                continue;
            }
            OracleParticle& ps = particles[std::size_t(edge.source)];
            OracleParticle& pt = particles[std::size_t(edge.target)];
            const float d = std::sqrt(squaredDistance(ps, pt.x, pt.y));
            // The rest length is 10 times the weight and each end takes half: weight 1 at distance
            // 30 pulls each end with 10, at distance 4 pushes with 3.
            const float f = (edge.weight * -10.0f + d) * springConstant * 0.5f;
            const double ptx = pt.x;
            const double pty = pt.y;
            const double psx = ps.x;
            const double psy = ps.y;
            applyForceTowards(ps, f, ptx, pty);
            applyForceTowards(pt, f, psx, psy);
        }
        for (const OracleConstraint& constraint : constraints) {
            OracleParticle& p = particles[std::size_t(constraint.particle)];
            const float d = std::sqrt(squaredDistance(p, constraint.anchorX, constraint.anchorY));
            applyForceTowards(p, d * constraint.springConstant, constraint.anchorX, constraint.anchorY);
        }
        for (OracleParticle& p : particles) {
            if (p.anchorCount <= 0) {
                double vx = p.forceX / p.mass;
                double vy = p.forceY / p.mass;
                const float m2 = maxMovement * maxMovement;
                // The cap is on speed: force (300, 400) on mass 1 has speed 500 and becomes (90,
                // 120).
                if (vx * vx + vy * vy > m2) {
                    const double speed = std::sqrt(vx * vx + vy * vy);
                    vx = vx / speed * maxMovement;
                    vy = vy / speed * maxMovement;
                }
                // Tested together, so a particle moves on both axes or on neither.
                if (std::isfinite(vx * dt) && std::isfinite(vy * dt)) {
                    p.x += vx * dt;
                    p.y += vy * dt;
                }
            }
            // Cleared for anchored particles too, or their forces would pile up until release.
            p.forceX = 0;
            p.forceY = 0;
        }
    }

private:
    static float squaredDistance(const OracleParticle& p, double x, double y)
    {
        const float dx = float(x - p.x);
        const float dy = float(y - p.y);
        return dx * dx + dy * dy;
    }

    static void applyForceTowards(OracleParticle& p, float f, double x, double y)
    {
        const float dx = float(x - p.x);
        const float dy = float(y - p.y);
        if (dx == 0.0f && dy == 0.0f) {
            return;
        }
        // Tiny offsets can square to zero; the division is then not finite and the check below
        // drops the force.
        const float length = std::sqrt(dx * dx + dy * dy);
        const float fx = dx / length * f;
        const float fy = dy / length * f;
        if (!std::isfinite(fx) || !std::isfinite(fy)) {
            return; // a force that is not finite is not applied
        }
        p.forceX += fx;
        p.forceY += fy;
    }
};

} // namespace lumora::test
