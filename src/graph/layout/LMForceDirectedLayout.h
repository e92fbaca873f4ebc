#pragma once

#include "graph/layout/LMGraphAlgorithm.h"
#include "graph/layout/LMParticle.h"
#include "graph/layout/LMSpringConstraint.h"
#include "graph/layout/ThreadsafeMutableArray.h"
#include "graph/model/LMListObservation.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <memory>
#include <vector>

namespace lumora {

class LMGraph;
class LMGraphEdge;
class LMGraphNode;
class LMRepulsion;

// A force-directed layout: one particle per node of the graph, in node order. All particles
// repel one another like equal electric charges, every edge is a spring with a rest length of
// ten times its weight, and spring constraints pull single particles towards fixed points.
// Motion is first order: a step moves each free particle by its force / mass, capped at
// maxMovement per second; anchored particles stay.
//
// The layout follows the graph's "nodes" list: an insertion adds particles (at (0, 0), for
// their owner to place); a removal drops the particles at the removed indexes and every
// constraint bound to one of them.
//
// Threads and locking: the layout takes no lock of its own besides the particle list's. The
// caller serialises every use (in the application, the graph view's recursive lock, held by
// the render thread around advanceBy() and by the main thread around graph changes, anchoring,
// dragging and placing). A step holds the particle list's lock for its whole length (lock
// order: the caller's lock first, then the list's) and may spread the repulsion over worker
// threads of its own; it returns only when they are done.
//
// A step gives the same positions, to the bit, whether it runs on one thread or many.
class LMForceDirectedLayout : public LMGraphAlgorithm {
public:
    using Particles = ThreadsafeMutableArray<LMParticlePtr>;

    static constexpr float DefaultNodeCharge = 0.01f;
    static constexpr float DefaultNodeMass = 1.0f;
    static constexpr float DefaultSpringConstant = 1.0f;
    static constexpr float DefaultMaxMovement = 150.0f;
    // advanceBy() never makes a step longer than this.
    static constexpr double MaxStepInterval = 0.1;

    LMForceDirectedLayout();
    explicit LMForceDirectedLayout(const std::shared_ptr<LMGraph>& graph);
    ~LMForceDirectedLayout() override;

    // A different graph: drops the constraints, follows the new graph's "nodes", makes one
    // particle per node (particles beyond the new node count are dropped) and randomizes.
    void setGraph(const std::shared_ptr<LMGraph>& graph) override;

    // Archive: the base's, then "maxMovement", "nodeCharge", "nodeMass", "springConstant",
    // "particles" and "constraints". Read back, the archived particles take the places of the
    // ones made for the archived graph, in order, as far as the graph has nodes for them.
    QString archiveClassName() const override { return QStringLiteral("LMForceDirectedLayout"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // Lets an archive reader make the layout's classes and the graph's.
    static void allowArchiveClasses(KeyedUnarchiver& coder);

    // Advances by dt seconds in steps of at most MaxStepInterval (the graph view's per-frame
    // call). A dt that is not finite does nothing.
    void advanceBy(double dt);
    // One step: repulsion, springs, constraints, then motion.
    void stepWithTimeDelta(double dt);
    void step() { stepWithTimeDelta(0.04); }
    // randomize(), then `steps` steps; the particles' positions in particle order.
    QList<QPointF> calculate(int steps = 1000);

    void randomize() { randomizeInRect(QRectF(0, 0, 1, 1)); }
    // Each particle at random in the rectangle (coordinates truncated to whole numbers),
    // x drawn before y. The graph view uses (184, 184, 400, 400).
    void randomizeInRect(const QRectF& rect);

    // A node that is not in the graph does nothing; an index past the particles logs a warning.
    void anchorNode(const std::shared_ptr<LMGraphNode>& node);
    void releaseNode(const std::shared_ptr<LMGraphNode>& node);
    void anchorNodeWithIndex(qsizetype index);
    void releaseNodeWithIndex(qsizetype index);

    // No particle at the index: nothing, (0, 0), none.
    void setPositionOfNodeWithIndex(qsizetype index, QPointF position);
    QPointF positionOfNodeWithIndex(qsizetype index) const;
    LMParticlePtr objectInParticlesAtIndex(qsizetype index) const;

    void addConstraint(const LMSpringConstraintPtr& constraint);
    void removeConstraint(const LMSpringConstraintPtr& constraint);
    const QList<LMSpringConstraintPtr>& constraints() const { return constraints_; }

    // x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy on every particle and constraint anchor.
    void applyAffineTransform(const QTransform& transform);

    float nodeCharge() const { return nodeCharge_; }
    void setNodeCharge(float charge) { nodeCharge_ = charge; }
    float nodeMass() const { return nodeMass_; }
    void setNodeMass(float mass) { nodeMass_ = mass; }
    float springConstant() const { return springConstant_; }
    void setSpringConstant(float constant) { springConstant_ = constant; }
    float maxMovement() const { return maxMovement_; }
    void setMaxMovement(float maxMovement) { maxMovement_ = maxMovement; }

    // The live particle list; none until a graph is first set.
    Particles* particles() const { return particles_.get(); }

    // Threads a step may use for the repulsion, the calling thread included; 0 (the default)
    // means one per processor. Results do not depend on it.
    void setThreadCount(int threads);
    int threadCount() const { return threadCount_; }

private:
    struct Spring {
        const LMGraphEdge* edge = nullptr;
        qsizetype source = 0;
        qsizetype target = 0;
    };

    void addParticlesAsNeeded();
    void nodesChanged(int kind, const std::vector<qsizetype>& indexes);
    void refreshSprings();
    void stepParticles(const std::vector<LMParticlePtr>& list, double dt);
    void repelSequentially(qsizetype count, double chargeTerm);
    void applySprings(qsizetype count);

    float nodeCharge_ = DefaultNodeCharge;
    float nodeMass_ = DefaultNodeMass;
    float springConstant_ = DefaultSpringConstant;
    float maxMovement_ = DefaultMaxMovement;
    std::unique_ptr<Particles> particles_;
    QList<LMSpringConstraintPtr> constraints_;
    LMListObservation nodesObservation_;

    // Edge index pairs of the current graph, derived again whenever its revision moves.
    std::vector<Spring> springs_;
    bool springsValid_ = false;
    quint64 springsRevision_ = 0;

    // The step's working copy of the particles, as arrays.
    std::vector<double> x_;
    std::vector<double> y_;
    std::vector<double> forceX_;
    std::vector<double> forceY_;

    int threadCount_ = 0;
    std::unique_ptr<LMRepulsion> repulsion_;
};

} // namespace lumora
