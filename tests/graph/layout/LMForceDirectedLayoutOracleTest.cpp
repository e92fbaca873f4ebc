/*
 * Runs the layout and a separate reference calculation from the same random graph and time steps,
 * and requires equal bits in every coordinate after each step. Both draw their jitter from the one
 * shared random source, so they run one after the other, each from the same seed, and the layout's
 * positions are stored for comparison. A last run of the layout checks that it used up as many
 * random numbers as the oracle.
 */
#include "graph/layout/LayoutOracle.h"

#include "graph/layout/LMForceDirectedLayout.h"
#include "graph/model/LMGraph.h"
#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace lumora {
namespace {

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The thread count goes to setThreadCount() as it is, 0 included.
struct Scenario {
    const char* name;
    int nodes;
    int steps;
    int threads;
    bool coincident; // some particles share a position, which calls for the jitter
    bool extras;     // anchored particles, constraints, odd weights, a loop, a far particle
};

// A similar-artist-like graph: each new node hangs off an earlier one, a few cross edges.
struct RandomGraph {
    // Entry i of the positions belongs to node i of the graph.
    std::shared_ptr<LMGraph> graph = std::make_shared<LMGraph>();
    std::vector<QPointF> positions;
};

RandomGraph makeGraph(const Scenario& scenario, std::mt19937_64& random)
{
    RandomGraph result;
    std::uniform_real_distribution<double> coordinate(0.0, 600.0);
    std::uniform_real_distribution<float> weight(0.5f, 3.0f);
    result.graph->addNodes(scenario.nodes);
    for (int i = 1; i < scenario.nodes; ++i) {
        // The parent is drawn from 0 to i - 1, so the graph is connected and the tree has nodes -
        // 1 edges. Cross edges and the loop come on top: the 9 nodes of "small" give 8 + 1 + 1 =
        // 10 edges.
        const auto parent = quint32(std::uniform_int_distribution<int>(0, i - 1)(random));
        const auto edge = result.graph->addEdgeWithSource(parent, quint32(i));
        if (scenario.extras) {
            edge->setWeight(weight(random));
        }
        if (i % 7 == 0) {
            // The target may be the node's own parent, which gives two edges between the same
            // pair.
            result.graph->addEdgeWithSource(quint32(i), quint32(random() % quint64(i)));
        }
    }
    if (scenario.extras && scenario.nodes > 2) {
        result.graph->addEdgeWithSource(2, 2);
    }
    for (int i = 0; i < scenario.nodes; ++i) {
        result.positions.emplace_back(coordinate(random), coordinate(random));
    }
    if (scenario.coincident) {
        for (int i = 3; i < scenario.nodes; i += 11) {
            // Node 3 takes the position of node 1, node 14 that of node 7. Since i / 2 is less
            // than i here, no node is paired with itself. With 12 nodes there is just the one
            // pair.
            result.positions[std::size_t(i)] = result.positions[std::size_t(i / 2)];
        }
    }
    if (scenario.extras && scenario.nodes > 4) {
        result.positions[4] = QPointF(1e12, -3e11); // far away: tiny forces, huge springs
    }
    return result;
}

test::LayoutOracle makeOracle(const RandomGraph& input, const Scenario& scenario)
{
    test::LayoutOracle oracle;
    oracle.nodeCount = input.graph->countOfNodes();
    for (const QPointF& position : input.positions) {
        test::OracleParticle particle;
        particle.x = position.x();
        particle.y = position.y();
        oracle.particles.push_back(particle);
    }
    for (const auto& edge : input.graph->edges()) {
        // The oracle works with indices, so identities are translated. The edges keep the graph's
        // order, because floating-point sums depend on the order of their terms.
        oracle.edges.push_back({input.graph->indexOfNode(edge->sourceIdentity()),
                                input.graph->indexOfNode(edge->targetIdentity()), edge->weight()});
    }
    if (scenario.extras) {
        // These values must mirror prepareLayout(), in the same order. The 10.0 stands for the
        // spring constant a new LMSpringConstraint has, which prepareLayout() leaves alone.
        oracle.particles[0].anchorCount = 1;
        oracle.constraints.push_back({1, 300.0, 310.0, 10.0f});
        oracle.constraints.push_back({0, -50.0, 20.0, 2.5f});
    }
    return oracle;
}

void prepareLayout(LMForceDirectedLayout& layout, const RandomGraph& input, const Scenario& scenario)
{
    layout.setThreadCount(scenario.threads);
    // The graph comes first because setting it creates the particles, at random places that the
    // loop below overwrites.
    layout.setGraph(input.graph);
    for (std::size_t i = 0; i < input.positions.size(); ++i) {
        layout.setPositionOfNodeWithIndex(qsizetype(i), input.positions[i]);
    }
    if (scenario.extras) {
        layout.anchorNodeWithIndex(0);
        layout.addConstraint(std::make_shared<LMSpringConstraint>(layout.objectInParticlesAtIndex(1), QPointF(300, 310)));
        auto second = std::make_shared<LMSpringConstraint>(layout.objectInParticlesAtIndex(0), QPointF(-50, 20));
        second->setSpringConstant(2.5f);
        layout.addConstraint(second);
    }
}

bool sameBits(double a, double b)
{
    // Stricter than ==, which takes 0.0 and -0.0 for equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class LayoutAgreesWithOracle : public testing::TestWithParam<Scenario> {};

TEST_P(LayoutAgreesWithOracle, PositionsMatchToTheBitAtEveryStep)
{
    const Scenario scenario = GetParam();
    // The seed depends on the node count alone, so the two scenarios of 300 nodes get the same
    // graph and the same time steps and differ only in their threads.
    std::mt19937_64 random(0x5eed0000u + unsigned(scenario.nodes));
    const RandomGraph input = makeGraph(scenario, random);
    std::vector<double> timeDeltas;
    for (int i = 0; i < scenario.steps; ++i) {
        // Mostly frame-sized, sometimes a long pause that advanceBy splits up.
        timeDeltas.push_back(i % 9 == 4 ? 0.27 : 0.004 + 0.012 * double(random() % 8));
    }

    LMForceDirectedLayout layout;
    prepareLayout(layout, input, scenario);
    test::LayoutOracle oracle = makeOracle(input, scenario);

    // Seeded after prepareLayout(), since setGraph() places particles at random and those draws
    // must not shift the ones for the jitter.
    RandomSource::shared().seed(77);
    std::vector<std::vector<QPointF>> layoutPositions;
    for (double dt : timeDeltas) {
        layout.advanceBy(dt);
        std::vector<QPointF> positions;
        for (const auto& particle : layout.particles()->get()) {
            positions.push_back(particle->position());
        }
        layoutPositions.push_back(std::move(positions));
    }

    RandomSource::shared().seed(77);
    for (std::size_t step = 0; step < timeDeltas.size(); ++step) {
        oracle.advanceBy(timeDeltas[step]);
        ASSERT_EQ(layoutPositions[step].size(), oracle.particles.size());
        for (std::size_t i = 0; i < oracle.particles.size(); ++i) {
            const QPointF actual = layoutPositions[step][i];
            ASSERT_TRUE(sameBits(actual.x(), oracle.particles[i].x) && sameBits(actual.y(), oracle.particles[i].y))
                << "step " << step << " particle " << i << ": " << actual.x() << ", " << actual.y()
                << " instead of " << oracle.particles[i].x << ", " << oracle.particles[i].y;
            // Equal bits alone would accept the same NaN on both sides.
            ASSERT_TRUE(std::isfinite(actual.x()) && std::isfinite(actual.y()));
        }
    }
    // The jitter must have drawn the same numbers: the sources are in the same state.
    const std::uint32_t oracleNext = RandomSource::shared().next();
    LMForceDirectedLayout again;
    prepareLayout(again, input, scenario);
    // The first run's final state was lost when the source was reseeded for the oracle, so the
    // layout runs again from a fresh start to reach it.
    RandomSource::shared().seed(77);
    for (double dt : timeDeltas) {
        again.advanceBy(dt);
    }
    EXPECT_EQ(RandomSource::shared().next(), oracleNext);
}

// The sizes go from one node, with no edge and no pair, to 2100, with fewer steps as the graphs
// grow.
INSTANTIATE_TEST_SUITE_P(
    RandomGraphs, LayoutAgreesWithOracle,
    testing::Values(Scenario{"single", 1, 10, 1, false, false},
                    Scenario{"small", 9, 60, 1, false, true},
                    Scenario{"smallCoincident", 12, 40, 1, true, false},
                    Scenario{"mediumOneThread", 300, 40, 1, false, true},
                    Scenario{"mediumThreads", 300, 40, 3, false, true},
                    Scenario{"largeAllThreads", 777, 25, 0, false, true},
                    Scenario{"largeCoincident", 520, 12, 0, true, true},
                    Scenario{"veryLarge", 2100, 4, 0, true, true}),
    [](const testing::TestParamInfo<Scenario>& param) { return std::string(param.param.name); });

} // namespace
} // namespace lumora
