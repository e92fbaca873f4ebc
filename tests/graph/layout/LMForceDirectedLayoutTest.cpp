/*
 * Covers the force-directed layout from single particles up to a settled tree, together with the
 * random draws, the locked array and the circular layout. Fixture places particles exactly and
 * leaves their charge at zero unless a test asks for repulsion, so that springs and constraints
 * can be watched alone. Tests that compare the shared random source seed it themselves, after
 * building their layout, because setting a graph also places particles at random.
 */
#include "graph/layout/LMCircularLayout.h"
#include "graph/layout/LMForceDirectedLayout.h"
#include "graph/layout/LMRandom.h"
#include "graph/model/LMGraph.h"
#include "platform/RandomSource.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumora {
namespace {

// A layout over a graph of `nodes` unconnected nodes, every particle placed as given.
struct Fixture {
    explicit Fixture(std::vector<QPointF> positions, float charge = 0.0f)
        : graph(std::make_shared<LMGraph>(qsizetype(positions.size())))
    {
        // The charge is set before the graph because particles take it when they are created. The
        // positions come last, over the random ones that setGraph() gave.
        layout.setNodeCharge(charge);
        layout.setGraph(graph);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            layout.setPositionOfNodeWithIndex(qsizetype(i), positions[i]);
        }
    }
    QPointF position(qsizetype i) const { return layout.positionOfNodeWithIndex(i); }

    // Declared before the layout, so the graph is built before it and the fixture releases its
    // hold on it last.
    std::shared_ptr<LMGraph> graph;
    LMForceDirectedLayout layout;
};

TEST(LMForceDirectedLayout, AdvanceSplitsLongIntervalsIntoEqualSteps)
{
    struct Case {
        double dt;
        std::vector<double> steps;
    };
    // Steps are at most 0.1 long and 0.1 itself is not cut. 0.25 needs three, each of 0.25 / 3,
    // and not two of 0.1 and a remainder.
    const std::vector<Case> cases{{0.05, {0.05}}, {0.1, {0.1}}, {0.25, {0.25 / 3, 0.25 / 3, 0.25 / 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        // A spring to a far anchor: the path depends on how the time is cut.
        const auto build = [](Fixture& f) {
            f.layout.addConstraint(std::make_shared<LMSpringConstraint>(f.layout.objectInParticlesAtIndex(0), QPointF(1, 0)));
        };
        Fixture advanced({QPointF(0, 0)});
        Fixture stepped({QPointF(0, 0)});
        build(advanced);
        build(stepped);
        advanced.layout.advanceBy(c.dt);
        for (double dt : c.steps) {
            stepped.layout.stepWithTimeDelta(dt);
        }
        EXPECT_EQ(advanced.position(0), stepped.position(0));
        if (c.steps.size() > 1) {
            // One uncut step must end elsewhere, which shows that the comparison above can tell
            // split from unsplit.
            Fixture once({QPointF(0, 0)});
            build(once);
            once.layout.stepWithTimeDelta(c.dt);
            EXPECT_NE(advanced.position(0), once.position(0));
        }
    }
}

TEST(LMForceDirectedLayout, ZeroChargeNeitherRepelsNorJitters)
{
    Fixture f({QPointF(5, 5), QPointF(5, 5)}, 0.0f);
    RandomSource::shared().seed(3);
    // A second source with the same seed foretells the first number. If the step had drawn even
    // one for jitter, the shared source would already be past it.
    const std::uint32_t expectedNext = RandomSource(3).next();
    f.layout.step();
    EXPECT_EQ(f.position(0), QPointF(5, 5));
    EXPECT_EQ(f.position(1), QPointF(5, 5));
    EXPECT_EQ(RandomSource::shared().next(), expectedNext);
}

TEST(LMForceDirectedLayout, CoincidentParticlesAreJitteredApart)
{
    // At distance zero the repulsion has no direction, so a charged pair needs the jitter before
    // it can be pushed apart.
    Fixture f({QPointF(5, 5), QPointF(5, 5)}, 0.01f);
    f.layout.step();
    const QPointF a = f.position(0);
    const QPointF b = f.position(1);
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(b.x()) && std::isfinite(b.y()));
    // Pushed apart along the line between them, far beyond the jitter itself.
    EXPECT_GT(std::hypot(a.x() - b.x(), a.y() - b.y()), 1.0);
}

TEST(LMForceDirectedLayout, SpringAtRestLengthExertsNoForce)
{
    for (const float weight : {1.0f, 2.5f}) {
        SCOPED_TRACE(weight);
        // An edge's rest length is 10 times its weight: 10 for weight 1 and 25 for weight 2.5. The
        // second pair sits at half of that, so its spring pushes, while the first must not move at
        // all.
        const double rest = 10.0 * weight;
        Fixture f({QPointF(100, 100), QPointF(100 + rest, 100), QPointF(0, 0), QPointF(0, 5 * weight)});
        f.graph->addEdgeWithSource(0, 1)->setWeight(weight);
        f.graph->addEdgeWithSource(2, 3)->setWeight(weight); // too short: pushed apart
        f.layout.step();
        EXPECT_EQ(f.position(0), QPointF(100, 100));
        EXPECT_EQ(f.position(1), QPointF(100 + rest, 100));
        EXPECT_LT(f.position(2).y(), 0.0);
        EXPECT_GT(f.position(3).y(), 5.0 * weight);
    }
}

TEST(LMForceDirectedLayout, SpringsFollowEdgesAddedAfterTheGraphWasSet)
{
    Fixture f({QPointF(0, 0), QPointF(30, 0)});
    // With zero charge and no edge yet, nothing moves, so later movement comes from the spring.
    f.layout.step();
    EXPECT_EQ(f.position(1), QPointF(30, 0));
    const auto edge = f.graph->addEdgeWithSource(0, 1);
    // The new edge has a rest length of 10 and its ends are 30 apart, so both are pulled inwards.
    f.layout.step();
    EXPECT_GT(f.position(0).x(), 0.0);
    EXPECT_LT(f.position(1).x(), 30.0);

    // A new weight takes effect at the next step: at its rest length the spring lets go.
    edge->setWeight(float(f.position(1).x() - f.position(0).x()) / 10.0f);
    const QPointF before = f.position(1);
    f.layout.step();
    EXPECT_NEAR(f.position(1).x(), before.x(), 1e-4);

    // Removing the edge removes the spring.
    f.graph->removeObjectFromEdgesAtIndex(0);
    // A distance of 90 would give a strong pull if the spring were still there.
    f.layout.setPositionOfNodeWithIndex(1, QPointF(90, 0));
    f.layout.step();
    EXPECT_EQ(f.position(1), QPointF(90, 0));
}

TEST(LMParticle, MotionIsCappedAndClearsThePendingForce)
{
    LMParticle particle;
    particle.applyForce(QPointF(3000, 4000));
    // The cap is a speed: 150 over 0.1 allows a distance of 15. The force points along (0.6, 0.8),
    // so the particle moves by (9, 12) and keeps its direction.
    particle.stepForTimeInterval(0.1, 150.0f);
    EXPECT_NEAR(particle.position().x(), 9.0, 1e-12);
    EXPECT_NEAR(particle.position().y(), 12.0, 1e-12);
    EXPECT_EQ(particle.pendingForce(), QPointF(0, 0));

    // Below the cap, or without one, it moves by force / mass.
    LMParticle heavy(2.0f);
    heavy.applyForce(QPointF(3000, 4000));
    // With mass 2 the move is 3000 / 2 * 0.1 = 150 and 4000 / 2 * 0.1 = 200. No speed carries over
    // between steps.
    heavy.stepForTimeInterval(0.1);
    EXPECT_EQ(heavy.position(), QPointF(150, 200));
}

TEST(LMParticle, AnchoredParticleStaysButLosesItsForce)
{
    LMParticle particle;
    particle.setPosition(QPointF(1, 2));
    particle.anchor();
    particle.applyForce(QPointF(10, 10));
    // The force is cleared even though it moved nothing. Otherwise forces would pile up while the
    // particle is held and throw it away on release.
    particle.stepForTimeInterval(1.0, 150.0f);
    EXPECT_EQ(particle.position(), QPointF(1, 2));
    EXPECT_EQ(particle.pendingForce(), QPointF(0, 0));

    // The count has no lower bound: below 0 it takes as many anchors to come back.
    LMParticle released;
    // A particle is anchored while its count is above 0. From -1 the first anchor only reaches 0,
    // and the second one holds it.
    released.weighAnchor();
    EXPECT_EQ(released.anchorCount(), -1);
    EXPECT_FALSE(released.anchored());
    released.anchor();
    EXPECT_EQ(released.anchorCount(), 0);
    EXPECT_FALSE(released.anchored());
    released.anchor();
    EXPECT_TRUE(released.anchored());
}

TEST(LMParticle, NonFiniteForcesAreNotApplied)
{
    struct Case {
        const char* name;
        QPointF position;
        float force;
        QPointF towards;
    };
    // Each case breaks the direction or size of the force in its own way. The distance of 2e300 is
    // infinite as a float, and 1e-30 squared is 1e-60, which is zero in single precision.
    const std::vector<Case> cases{
        {"infinite force", QPointF(0, 0), INFINITY, QPointF(1, 1)},
        {"NaN force", QPointF(0, 0), NAN, QPointF(1, 1)},
        {"distance beyond float", QPointF(-1e300, 0), 1.0f, QPointF(1e300, 0)},
        {"length underflows", QPointF(0, 0), 1.0f, QPointF(1e-30, 0)},
        {"same point", QPointF(4, 4), 1.0f, QPointF(4, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LMParticle particle;
        particle.setPosition(c.position);
        particle.applyForce(c.force, c.towards);
        // The force is dropped whole. One NaN added to the pending force would spoil every later
        // sum and then the position.
        EXPECT_EQ(particle.pendingForce(), QPointF(0, 0));
    }
}

TEST(LMForceDirectedLayout, NearlyCoincidentPairExertsNoInfiniteForce)
{
    // Their squared distance is a tiny non-zero float, so K / d2 overflows single precision.
    Fixture f({QPointF(0, 0), QPointF(1e-20, 0), QPointF(50, 50)}, 0.01f);
    // 1e-20 squared is 1e-40, still above zero as a float, so the pair does not count as
    // coincident and the quotient itself has to be checked.
    f.layout.step();
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(f.position(i).x()) && std::isfinite(f.position(i).y())) << i;
    }
    // The pair itself exerts nothing: the third particle pushes both alike.
    EXPECT_LT(std::hypot(f.position(0).x() - f.position(1).x(), f.position(0).y() - f.position(1).y()), 1e-3);
}

TEST(LMForceDirectedLayout, RandomizeStaysInTheTruncatedRectangle)
{
    Fixture f(std::vector<QPointF>(200));
    f.layout.randomizeInRect(QRectF(184, 184, 400, 400));
    for (qsizetype i = 0; i < 200; ++i) {
        const QPointF p = f.position(i);
        EXPECT_TRUE(p.x() >= 184 && p.x() <= 584 && p.y() >= 184 && p.y() <= 584) << p.x() << ", " << p.y();
    }
    // Origin and size are each truncated first, giving (10, 20) and a size of 0 by 1. So x is
    // always 10 and y lies from 20 to 21, though 20.7 + 1.8 would reach 22.5.
    f.layout.randomizeInRect(QRectF(10.9, 20.7, 0.9, 1.8));
    for (qsizetype i = 0; i < 200; ++i) {
        EXPECT_EQ(f.position(i).x(), 10.0);
        EXPECT_GE(f.position(i).y(), 20.0);
        EXPECT_LE(f.position(i).y(), 21.0);
    }
}

TEST(LMForceDirectedLayout, AnchoringOutOfRangeLogsAndChangesNothing)
{
    test::LogCapture log;
    Fixture f(std::vector<QPointF>(3));
    f.layout.anchorNodeWithIndex(7);
    // Index 3 is the first one past the end, which tests the boundary that 7 would miss.
    f.layout.releaseNodeWithIndex(3);
    EXPECT_EQ(log.count("Warning: requested to anchor node 7 while there are only 3 nodes"), 1);
    EXPECT_EQ(log.count("Warning: requested to release node 3 while there are only 3 nodes"), 1);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(f.layout.objectInParticlesAtIndex(i)->anchorCount(), 0);
    }
    EXPECT_EQ(f.layout.objectInParticlesAtIndex(3), nullptr);
    EXPECT_EQ(f.layout.positionOfNodeWithIndex(3), QPointF(0, 0));
    f.layout.setPositionOfNodeWithIndex(3, QPointF(1, 1)); // nothing to move

    // By node: a node of another graph does nothing, one of this graph anchors its particle.
    LMGraph other(1);
    // This node has an index that is valid here too, so the layout has to tell nodes apart by more
    // than their index.
    f.layout.anchorNode(other.objectInNodesAtIndex(0));
    f.layout.anchorNode(f.graph->objectInNodesAtIndex(2));
    EXPECT_TRUE(f.layout.objectInParticlesAtIndex(2)->anchored());
    f.layout.releaseNode(f.graph->objectInNodesAtIndex(2));
    EXPECT_FALSE(f.layout.objectInParticlesAtIndex(2)->anchored());
    // Still the two lines from the index calls: a foreign node, and reading or moving a particle
    // out of range, log nothing.
    EXPECT_EQ(log.lines().size(), 2);
}

TEST(LMForceDirectedLayout, ParticlesFollowTheNodeList)
{
    auto graph = std::make_shared<LMGraph>(3);
    LMForceDirectedLayout layout;
    EXPECT_EQ(layout.particles(), nullptr);
    // Set before the graph, because the particles take their mass when setGraph() creates them.
    layout.setNodeMass(2.0f);
    layout.setGraph(graph);
    ASSERT_EQ(layout.particles()->count(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        const QPointF p = layout.positionOfNodeWithIndex(i);
        EXPECT_TRUE(p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1); // randomized in (0, 0, 1, 1)
        EXPECT_EQ(layout.objectInParticlesAtIndex(i)->mass(), 2.0f);
    }

    graph->addNodes(2);
    ASSERT_EQ(layout.particles()->count(), 5);
    // Nodes added later start at the origin. The random placement happens when a graph is set, not
    // when it grows.
    EXPECT_EQ(layout.positionOfNodeWithIndex(4), QPointF(0, 0));
    EXPECT_EQ(layout.objectInParticlesAtIndex(4)->charge(), LMForceDirectedLayout::DefaultNodeCharge);

    // A removed node takes its particle and every constraint bound to it.
    const auto kept = layout.objectInParticlesAtIndex(0);
    const auto removed = layout.objectInParticlesAtIndex(1);
    // One constraint is bound to the particle that goes, one to a particle that stays and one to
    // none, so the removal must pick by particle.
    const auto bound = std::make_shared<LMSpringConstraint>(removed, QPointF(1, 1));
    const auto other = std::make_shared<LMSpringConstraint>(kept, QPointF(2, 2));
    const auto unbound = std::make_shared<LMSpringConstraint>();
    layout.addConstraint(bound);
    layout.addConstraint(other);
    layout.addConstraint(unbound);
    graph->removeObjectFromNodesAtIndex(1);
    EXPECT_EQ(layout.constraints(), (QList<LMSpringConstraintPtr>{other, unbound}));
    ASSERT_EQ(layout.particles()->count(), 4);
    // Particles after the removed one move down by one index with their nodes, and those before it
    // stay the same objects.
    EXPECT_EQ(layout.objectInParticlesAtIndex(0), kept);
    EXPECT_NE(layout.objectInParticlesAtIndex(1), removed);

    graph->clear();
    // An emptied graph leaves an empty array, whereas a layout without a graph has none at all.
    EXPECT_EQ(layout.particles()->count(), 0);
    layout.step(); // no particles: nothing to do

    // A new graph drops the constraints and pairs particle i with its node i again.
    layout.addConstraint(other);
    auto second = std::make_shared<LMGraph>(2);
    layout.setGraph(second);
    EXPECT_TRUE(layout.constraints().isEmpty());
    EXPECT_EQ(layout.particles()->count(), 2);
    // Setting the second graph must end the link to the first, or these nodes would add four
    // particles that match nothing.
    graph->addNodes(4); // no longer followed
    EXPECT_EQ(layout.particles()->count(), 2);
}

TEST(LMForceDirectedLayout, AffineTransformMapsParticlesAndAnchors)
{
    Fixture f({QPointF(1, 2)});
    const auto constraint = std::make_shared<LMSpringConstraint>(nullptr, QPointF(3, 4));
    f.layout.addConstraint(constraint);
    // x' = a x + c y + tx, y' = b x + d y + ty with (a, b, c, d, tx, ty) = (2, 3, 5, 7, 11, 13)
    f.layout.applyAffineTransform(QTransform(2, 3, 5, 7, 11, 13));
    // Traced: (1, 2) goes to (2 + 10 + 11, 3 + 14 + 13) = (23, 30) and the anchor (3, 4) to (37,
    // 50). The six different primes show up any mix-up of coefficients.
    EXPECT_EQ(f.position(0), QPointF(2 * 1 + 5 * 2 + 11, 3 * 1 + 7 * 2 + 13));
    EXPECT_EQ(constraint->anchorPoint(), QPointF(2 * 3 + 5 * 4 + 11, 3 * 3 + 7 * 4 + 13));
}

TEST(LMForceDirectedLayout, CalculateRandomizesThenSettles)
{
    // The root has 3 children with 2 each, which makes 10 nodes numbered level by level: 1 to 3
    // under the root, 4 and 5 under node 1, 8 and 9 under node 3.
    auto tree = LMGraph::regularTree({3, 2});
    LMForceDirectedLayout layout(tree);
    layout.setPositionOfNodeWithIndex(0, QPointF(1000, 1000)); // randomize() brings it back
    const QList<QPointF> positions = layout.calculate(1000);
    ASSERT_EQ(positions.size(), tree->countOfNodes());
    for (qsizetype i = 0; i < positions.size(); ++i) {
        // The returned list is a copy of the final positions, so it can serve as the reference
        // after the layout takes another step.
        EXPECT_EQ(positions[i], layout.positionOfNodeWithIndex(i));
    }
    // Settled: a further step hardly moves anything, and every child sits closer to its parent
    // than to the root's other children.
    layout.step();
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QPointF moved = layout.positionOfNodeWithIndex(i) - positions[i];
        EXPECT_LT(std::hypot(moved.x(), moved.y()), 0.5) << i;
    }
    const auto distance = [&](qsizetype a, qsizetype b) {
        return std::hypot(positions[a].x() - positions[b].x(), positions[a].y() - positions[b].y());
    };
    EXPECT_LT(distance(1, 4), distance(2, 4)); // node 4 is a child of node 1
    EXPECT_LT(distance(3, 9), distance(1, 9)); // node 9 is a child of node 3
}

TEST(LMRandom, DrawsStayInTheirRanges)
{
    RandomSource::shared().seed(11);
    for (int i = 0; i < 1000; ++i) {
        const float r = LMRandom::uniformFloat();
        EXPECT_TRUE(r >= 0.0f && r <= 1.0f);
        const float from = LMRandom::uniformFloatFrom(-10.0f, 10.0f);
        EXPECT_TRUE(from >= -10.0f && from <= 10.0f);
        const float upTo = LMRandom::uniformFloatUpTo(4.0f);
        EXPECT_TRUE(upTo >= 0.0f && upTo <= 4.0f);
        // The second argument is a length and not an end: 184 and 400 give 184 to 584.
        const float inRange = LMRandom::uniformFloatInRange(184, 400);
        EXPECT_TRUE(inRange >= 184.0f && inRange <= 584.0f);
    }
}

TEST(ThreadsafeMutableArray, OutOfRangeAnswersNone)
{
    ThreadsafeMutableArray<std::shared_ptr<int>> array;
    array.addObject(std::make_shared<int>(1));
    array.addObject(std::make_shared<int>(2));
    EXPECT_EQ(array.objectAtIndex(5), nullptr);
    EXPECT_EQ(array.objectAtIndex(-1), nullptr);
    // Removing or replacing out of range is ignored, so the count stays at 2.
    array.removeObjectAtIndex(5);
    array.replaceObjectAtIndex(9, nullptr);
    EXPECT_EQ(array.count(), 2);

    // The snapshot is a copy. The array goes from 1, 2 to 0, 1, 2 and then to 0, 1, while the
    // snapshot keeps its two entries, so a reader can loop over it during changes.
    const auto snapshot = array.get();
    array.insertObject(std::make_shared<int>(0), 0);
    array.removeLastObject();
    EXPECT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(*array.objectAtIndex(0), 0);
    EXPECT_EQ(*array.objectAtIndex(1), 1);
    EXPECT_EQ(array.count(), 2);
}

TEST(LMCircularLayout, PlacesNodesAroundTheCentre)
{
    LMCircularLayout layout(std::make_shared<LMGraph>(4));
    layout.setCenter(QPointF(10, 20));
    layout.setRadii(QSizeF(5, 2));
    const QList<QPointF> points = layout.calculate();
    ASSERT_EQ(points.size(), 4);
    // Nodes start on the positive x axis and go a quarter turn each, with x = 10 + 5 cos and y =
    // 20 + 2 sin. Node 1 is therefore at (10, 22). The tolerance covers a cosine that is not
    // exactly zero at a quarter turn.
    const QPointF expected[] = {{15, 20}, {10, 22}, {5, 20}, {10, 18}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(points[i].x(), expected[i].x(), 1e-12);
        EXPECT_NEAR(points[i].y(), expected[i].y(), 1e-12);
    }
    EXPECT_TRUE(LMCircularLayout(std::make_shared<LMGraph>()).calculate().isEmpty());
}

} // namespace
} // namespace lumora
