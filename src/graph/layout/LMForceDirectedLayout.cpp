/*
 * Moves a graph's nodes as charged particles joined by springs, particle i standing for node i.
 * advanceBy() cuts a time span into steps; each step copies positions and pending forces into
 * arrays, adds the repulsion and the spring forces there, writes them back, applies the
 * constraints and then lets the particles move. An observer of the graph's node list adds and
 * removes particles, and the shared index is what ties positions, springs and anchors to nodes.
 * The ends of the springs are cached as indexes until the graph's revision changes.
 */
#include "graph/layout/LMForceDirectedLayout.h"

#include "graph/layout/LMForceArithmetic.h"
#include "graph/layout/LMRandom.h"
#include "graph/layout/LMRepulsion.h"
#include "graph/model/LMGraph.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace lumora {

namespace fa = forcearithmetic;

// stepParticles() uses repulsion_ without a null check, so other constructors must delegate to
// this one.
LMForceDirectedLayout::LMForceDirectedLayout()
    : repulsion_(std::make_unique<LMRepulsion>())
{
}

LMForceDirectedLayout::LMForceDirectedLayout(const std::shared_ptr<LMGraph>& graph)
    : LMForceDirectedLayout()
{
    setGraph(graph);
}

LMForceDirectedLayout::~LMForceDirectedLayout()
{
    // The observer's callback captures this object, so the observation ends before the members it
    // uses are destroyed.
    nodesObservation_.reset();
}

// Setting the graph already held changes nothing, so its positions and constraints are kept. For
// another graph the constraints go, as they refer to particles of the old one, the particle count
// is fitted to the new node count, and randomize() runs. A null graph leaves no particles.
void LMForceDirectedLayout::setGraph(const std::shared_ptr<LMGraph>& graph)
{
    if (graph == this->graph()) {
        return;
    }
    constraints_.clear();
    nodesObservation_.reset();
    // The cached springs hold plain pointers to the old graph's edges. Clearing the flag as well
    // forces a rebuild even if the new graph happens to have the same revision number.
    springs_.clear();
    springsValid_ = false;
    LMGraphAlgorithm::setGraph(graph);
    if (graph) {
        nodesObservation_ = graph->addObserver(LMGraph::NodesKey, [this](const LMListChange& change) {
            nodesChanged(int(change.kind), change.indexes.indexes());
        });
    }
    // Particle i belongs to node i: particles of an earlier, larger graph would pair with
    // nodes they never belonged to.
    if (particles_) {
        const qsizetype nodeCount = graph ? graph->countOfNodes() : 0;
        while (particles_->count() > nodeCount) {
            particles_->removeLastObject();
        }
    }
    if (graph) {
        addParticlesAsNeeded();
        randomize();
    }
}

void LMForceDirectedLayout::addParticlesAsNeeded()
{
    if (!particles_) {
        particles_ = std::make_unique<Particles>();
    }
    const qsizetype nodeCount = graph() ? graph()->countOfNodes() : 0;
    // Particles are only added here, at the end of the list, with the mass and charge set at that
    // moment.
    while (particles_->count() < nodeCount) {
        particles_->addObject(LMParticle::particleWithMass(nodeMass_, nodeCharge_));
    }
}

// Keeps the particles in step with the node list. The indexes of a removal count in the list as it
// was before, in rising order; kinds other than insertion and removal leave the particles alone.
void LMForceDirectedLayout::nodesChanged(int kind, const std::vector<qsizetype>& indexes)
{
    if (kind == int(LMListChangeKind::Insertion)) {
        addParticlesAsNeeded();
        return;
    }
    if (kind != int(LMListChangeKind::Removal) || indexes.empty() || !particles_) {
        return;
    }
    // The particles are gathered while their indexes still hold, so that constraints on them can
    // be found by identity and dropped; otherwise those would go on acting on particles that have
    // no node.
    std::vector<LMParticle*> removed;
    for (qsizetype index : indexes) {
        if (auto particle = particles_->objectAtIndex(index)) {
            removed.push_back(particle.get());
        }
    }
    constraints_.removeIf([&removed](const LMSpringConstraintPtr& constraint) {
        return constraint->particle()
            && std::find(removed.begin(), removed.end(), constraint->particle().get()) != removed.end();
    });
    // From the highest index down, since each removal shifts those after it: taking 1 and then 3
    // out of five would remove the old 4 instead of the old 3.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        particles_->removeObjectAtIndex(*it);
    }
}

void LMForceDirectedLayout::advanceBy(double dt)
{
    // An infinite span has no finite number of steps, and NaN would fail the comparison below and
    // reach the integer cast.
    if (!std::isfinite(dt)) {
        return;
    }
    if (dt <= MaxStepInterval) {
        stepWithTimeDelta(dt);
        return;
    }
    // Equal steps, none longer than the interval: a span of 2.5 intervals becomes 3 steps of about
    // 0.83 intervals each.
    const auto steps = static_cast<long long>(std::ceil(dt / MaxStepInterval));
    for (long long i = 0; i < steps; ++i) {
        stepWithTimeDelta(dt / double(steps));
    }
}

void LMForceDirectedLayout::stepWithTimeDelta(double dt)
{
    if (!particles_) {
        return;
    }
    particles_->withLock([&](const std::vector<LMParticlePtr>& list) { stepParticles(list, dt); });
}

void LMForceDirectedLayout::stepParticles(const std::vector<LMParticlePtr>& list, double dt)
{
    if (list.empty()) {
        return;
    }
    const qsizetype nodeCount = graph() ? graph()->countOfNodes() : 0;
    const qsizetype count = qsizetype(list.size());
    // Particles beyond the node count take no part in the repulsion. Without a graph, as after
    // loading an archive on its own, there are no pairs at all.
    const qsizetype pairCount = std::min(nodeCount, count);

    x_.resize(list.size());
    y_.resize(list.size());
    forceX_.resize(list.size());
    forceY_.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const LMParticle& particle = *list[i];
        x_[i] = particle.position_.x();
        y_[i] = particle.position_.y();
        // The sums start from what is already pending, so a force given to a particle before the
        // step counts too.
        forceX_[i] = particle.pendingForce_.x();
        forceY_[i] = particle.pendingForce_.y();
    }

    // The layout's own charge holds for every pair, and the particles' charges are not read here.
    // At zero the whole pass is skipped.
    const float chargeSquared = nodeCharge_ * nodeCharge_;
    if (chargeSquared != 0.0f) {
        const double chargeTerm = double(chargeSquared) * fa::kNegativeCoulomb;
        if (!repulsion_->run(chargeTerm, pairCount, x_.data(), y_.data(), forceX_.data(), forceY_.data(),
                             threadCount_)) {
            // A coincident pair needs the jitter, which moves particles while the pass runs
            // and so fixes the order: start over in that order.
            for (std::size_t i = 0; i < list.size(); ++i) {
                // Whatever the abandoned pass had added is overwritten, or those forces would
                // count twice.
                forceX_[i] = list[i]->pendingForce_.x();
                forceY_[i] = list[i]->pendingForce_.y();
            }
            repelSequentially(pairCount, chargeTerm);
        }
    }

    applySprings(count);

    // The constraints act on the particles and not on the arrays, so the write-back must come
    // before them; afterwards it would overwrite their effect. Movement comes last, when the
    // forces of the whole step are in.
    for (std::size_t i = 0; i < list.size(); ++i) {
        LMParticle& particle = *list[i];
        particle.position_ = QPointF(x_[i], y_[i]);
        particle.pendingForce_ = QPointF(forceX_[i], forceY_[i]);
    }
    for (const auto& constraint : std::as_const(constraints_)) {
        constraint->apply();
    }
    for (const auto& particle : list) {
        particle->stepForTimeInterval(dt, maxMovement_);
    }
}

// Takes each pair once, in a fixed order; for three particles (0, 1), (0, 2), (1, 2). The order
// matters because an offset given to particle j changes the distances that later pairs see. The
// offset positions stay in x_ and y_, so the springs and the write-back use them too.
void LMForceDirectedLayout::repelSequentially(qsizetype count, double chargeTerm)
{
    for (qsizetype i = 0; i < count; ++i) {
        for (qsizetype j = i + 1; j < count; ++j) {
            float d2 = fa::squaredDistance(x_[i], y_[i], x_[j], y_[j]);
            if (d2 == 0.0f) {
                // At distance zero there is no direction to push in, and the repulsion would
                // divide by zero. Only j is moved, by at most about 0.001 along each axis.
                const float offsetX = LMRandom::uniformFloatFrom(-0.001f, 0.001f);
                const float offsetY = LMRandom::uniformFloatFrom(-0.001f, 0.001f);
                x_[j] += double(offsetX);
                y_[j] += double(offsetY);
                d2 = fa::squaredDistance(x_[i], y_[i], x_[j], y_[j]);
                // The offset can be lost in rounding: near 1e14 neighbouring doubles are about
                // 0.016 apart. Such a pair is left out for this step.
                if (d2 == 0.0f) {
                    continue;
                }
            }
            const float force = fa::repulsion(chargeTerm, d2);
            float fx = 0.0f;
            float fy = 0.0f;
            // With a charge term of -8 and particles at (0, 0) and (2, 0), d2 is 4 and the force
            // -2: i gets -2 along x and j gets +2, so they part.
            if (fa::forceTowards(x_[i], y_[i], force, x_[j], y_[j], fx, fy)) {
                forceX_[i] += fx;
                forceY_[i] += fy;
            }
            if (fa::forceTowards(x_[j], y_[j], force, x_[i], y_[i], fx, fy)) {
                forceX_[j] += fx;
                forceY_[j] += fy;
            }
        }
    }
}

// Looks up the node indexes of the edges again only when the revision has changed, instead of at
// each step. This relies on the revision changing whenever nodes or edges are added, removed or
// reordered, since the cache holds indexes and plain edge pointers.
void LMForceDirectedLayout::refreshSprings()
{
    const LMGraph* graph = this->graph().get();
    if (springsValid_ && (!graph || graph->revision() == springsRevision_)) {
        return;
    }
    springs_.clear();
    springsValid_ = true;
    if (!graph) {
        return;
    }
    springsRevision_ = graph->revision();
    const auto& edges = graph->edgeEnumerator();
    springs_.reserve(std::size_t(edges.size()));
    for (const auto& edge : edges) {
        springs_.push_back(Spring{edge.get(), graph->indexOfNode(edge->sourceIdentity()),
                                  graph->indexOfNode(edge->targetIdentity())});
    }
}

void LMForceDirectedLayout::applySprings(qsizetype count)
{
    refreshSprings();
    const float springConstant = springConstant_;
    for (const Spring& spring : springs_) {
        const qsizetype s = spring.source;
        const qsizetype t = spring.target;
        if (s >= count || t >= count) {
            continue; // also NotFound: an end without a particle exerts no force
        }
        const float distance = std::sqrt(fa::squaredDistance(x_[s], y_[s], x_[t], y_[t]));
        // The weight is read from the edge each time, so a new weight counts without a rebuild.
        // Weight 2, distance 26 and constant 0.5 give (-20 + 26) * 0.5 * 0.5 = 1.5, which draws
        // both ends together; distance 14 gives -1.5 and drives them apart.
        const float force = fa::springForce(spring.edge->weight(), distance, springConstant);
        float fx = 0.0f;
        float fy = 0.0f;
        // Ends at the same point have no direction and get no force, which also covers an edge
        // from a node to itself.
        if (fa::forceTowards(x_[s], y_[s], force, x_[t], y_[t], fx, fy)) {
            forceX_[s] += fx;
            forceY_[s] += fy;
        }
        if (fa::forceTowards(x_[t], y_[t], force, x_[s], y_[s], fx, fy)) {
            forceX_[t] += fx;
            forceY_[t] += fy;
        }
    }
}

// Starts from randomize() and does not continue an earlier layout. The positions come in node
// order; with zero steps or fewer they are those that randomize() left.
QList<QPointF> LMForceDirectedLayout::calculate(int steps)
{
    randomize();
    for (int i = 0; i < steps; ++i) {
        step();
    }
    QList<QPointF> positions;
    if (particles_) {
        for (const auto& particle : particles_->get()) {
            positions.append(particle->position());
        }
    }
    return positions;
}

void LMForceDirectedLayout::randomizeInRect(const QRectF& rect)
{
    if (!particles_) {
        return;
    }
    // Cuts to a whole number and raises negatives to 0, since converting a negative double to an
    // unsigned type is undefined. A rectangle at (-5.5, 3.7) of 100.9 x 50 is taken as (0, 3) and
    // 100 x 50; NaN becomes 0.
    const auto whole = [](double value) { return std::uint64_t(std::max(0.0, std::trunc(value))); };
    const std::uint64_t x = whole(rect.x());
    const std::uint64_t y = whole(rect.y());
    const std::uint64_t width = whole(rect.width());
    const std::uint64_t height = whole(rect.height());
    for (const auto& particle : particles_->get()) {
        const float px = LMRandom::uniformFloatInRange(x, width);
        const float py = LMRandom::uniformFloatInRange(y, height);
        particle->setPosition(QPointF(px, py));
    }
}

void LMForceDirectedLayout::anchorNode(const std::shared_ptr<LMGraphNode>& node)
{
    // A node that is not in the graph is passed over without the warning that a bad index gets.
    const qsizetype index = graph() ? graph()->indexOfNode(node) : LMGraph::NotFound;
    if (index != LMGraph::NotFound) {
        anchorNodeWithIndex(index);
    }
}

void LMForceDirectedLayout::releaseNode(const std::shared_ptr<LMGraphNode>& node)
{
    const qsizetype index = graph() ? graph()->indexOfNode(node) : LMGraph::NotFound;
    if (index != LMGraph::NotFound) {
        releaseNodeWithIndex(index);
    }
}

void LMForceDirectedLayout::anchorNodeWithIndex(qsizetype index)
{
    // The range checked is that of the particles. A negative index is logged as a large unsigned
    // number: -1 appears as 4294967295.
    const qsizetype count = particles_ ? particles_->count() : 0;
    if (index < 0 || index >= count) {
        LMLog(QStringLiteral("Warning: requested to anchor node %1 while there are only %2 nodes")
                  .arg(quint32(index))
                  .arg(quint32(count)));
        return;
    }
    if (auto particle = particles_->objectAtIndex(index)) {
        particle->anchor();
    }
}

void LMForceDirectedLayout::releaseNodeWithIndex(qsizetype index)
{
    const qsizetype count = particles_ ? particles_->count() : 0;
    if (index < 0 || index >= count) {
        LMLog(QStringLiteral("Warning: requested to release node %1 while there are only %2 nodes")
                  .arg(quint32(index))
                  .arg(quint32(count)));
        return;
    }
    if (auto particle = particles_->objectAtIndex(index)) {
        particle->weighAnchor();
    }
}

void LMForceDirectedLayout::setPositionOfNodeWithIndex(qsizetype index, QPointF position)
{
    if (auto particle = objectInParticlesAtIndex(index)) {
        particle->setPosition(position);
    }
}

QPointF LMForceDirectedLayout::positionOfNodeWithIndex(qsizetype index) const
{
    const auto particle = objectInParticlesAtIndex(index);
    // A missing particle answers (0, 0), which a caller cannot tell from a particle at the origin.
    return particle ? particle->position() : QPointF();
}

LMParticlePtr LMForceDirectedLayout::objectInParticlesAtIndex(qsizetype index) const
{
    return particles_ ? particles_->objectAtIndex(index) : nullptr;
}

void LMForceDirectedLayout::addConstraint(const LMSpringConstraintPtr& constraint)
{
    // Null is kept out because the step calls apply() on each element unchecked. A constraint
    // added twice is applied twice per step.
    if (constraint) {
        constraints_.append(constraint);
    }
}

void LMForceDirectedLayout::removeConstraint(const LMSpringConstraintPtr& constraint)
{
    // Removes every copy, however often the constraint was added.
    constraints_.removeAll(constraint);
}

void LMForceDirectedLayout::applyAffineTransform(const QTransform& transform)
{
    // Only the affine part of the matrix is used. Scaling by 2 with a shift of (10, 0) takes (3,
    // 4) to (16, 8).
    const auto map = [&transform](QPointF p) {
        return QPointF(transform.m11() * p.x() + transform.m21() * p.y() + transform.dx(),
                       transform.m12() * p.x() + transform.m22() * p.y() + transform.dy());
    };
    if (particles_) {
        for (const auto& particle : particles_->get()) {
            particle->setPosition(map(particle->position()));
        }
    }
    // The anchor points move along with the particles; left behind, they would act from places in
    // the old coordinates.
    for (const auto& constraint : std::as_const(constraints_)) {
        constraint->setAnchorPoint(map(constraint->anchorPoint()));
    }
}

void LMForceDirectedLayout::setThreadCount(int threads)
{
    threadCount_ = std::max(0, threads);
}


void LMForceDirectedLayout::encodeWithCoder(KeyedArchiver& coder) const
{
    LMGraphAlgorithm::encodeWithCoder(coder);
    coder.encodeReal(QStringLiteral("maxMovement"), maxMovement_);
    coder.encodeReal(QStringLiteral("nodeCharge"), nodeCharge_);
    coder.encodeReal(QStringLiteral("nodeMass"), nodeMass_);
    coder.encodeReal(QStringLiteral("springConstant"), springConstant_);
    // The particles are written in index order, which is all that ties them to their nodes on
    // reading. Without any, an empty list is stored.
    ArchiveValue::List particles;
    if (particles_) {
        for (const LMParticlePtr& particle : particles_->get()) {
            particles.append(ArchiveValue::object(particle));
        }
    }
    coder.encodeValue(QStringLiteral("particles"), ArchiveValue::list(particles));
    ArchiveValue::List constraints;
    for (const LMSpringConstraintPtr& constraint : constraints_) {
        constraints.append(ArchiveValue::object(constraint));
    }
    coder.encodeValue(QStringLiteral("constraints"), ArchiveValue::list(constraints));
}

// Reads what encodeWithCoder() wrote, under the same keys. A missing number becomes 0, and list
// elements of another class are skipped.
bool LMForceDirectedLayout::initWithCoder(KeyedUnarchiver& coder)
{
    LMGraphAlgorithm::initWithCoder(coder);
    const auto real = [&coder](const char* key, float fallback) {
        return static_cast<float>(coder.decodeReal(QLatin1String(key)).value_or(fallback));
    };
    maxMovement_ = real("maxMovement", 0.0f);
    nodeCharge_ = real("nodeCharge", 0.0f);
    nodeMass_ = real("nodeMass", 0.0f);
    springConstant_ = real("springConstant", 0.0f);

    std::vector<LMParticlePtr> archived;
    for (const ArchiveValue& element : coder.decodeValue(QStringLiteral("particles")).toList()) {
        if (auto particle = element.toObjectOf<LMParticle>()) {
            archived.push_back(std::move(particle));
        }
    }
    if (!particles_) {
        particles_ = std::make_unique<Particles>();
    }
    // Without a graph the archived particles stand alone; with one, particle i stays node i's.
    const qsizetype places = graph() ? particles_->count() : qsizetype(archived.size());
    // With 5 nodes and 3 archived particles the first 3 are replaced and the other 2 stay; with 3
    // nodes and 5 archived ones the last 2 are left out, so the count still matches the nodes.
    for (qsizetype i = 0; i < places && i < qsizetype(archived.size()); ++i) {
        if (i < particles_->count()) {
            particles_->replaceObjectAtIndex(i, archived[std::size_t(i)]);
        } else {
            particles_->addObject(archived[std::size_t(i)]);
        }
    }

    // The archived constraints replace the present ones, which may refer to particles just
    // replaced.
    constraints_.clear();
    for (const ArchiveValue& element : coder.decodeValue(QStringLiteral("constraints")).toList()) {
        if (auto constraint = element.toObjectOf<LMSpringConstraint>()) {
            constraints_.append(std::move(constraint));
        }
    }
    return true;
}

// Covers the graph's classes and those this layout stores itself; a new kind of object written by
// encodeWithCoder() needs its entry here.
void LMForceDirectedLayout::allowArchiveClasses(KeyedUnarchiver& coder)
{
    LMGraph::allowArchiveClasses(coder);
    coder.allowClass<LMGraphAlgorithm>(QStringLiteral("LMGraphAlgorithm"));
    coder.allowClass<LMForceDirectedLayout>(QStringLiteral("LMForceDirectedLayout"));
    coder.allowClass<LMParticle>(QStringLiteral("LMParticle"));
    coder.allowClass<LMSpringConstraint>(QStringLiteral("LMSpringConstraint"));
}

} // namespace lumora
