/*
 * Exercises the graph through its public calls and checks three things that have to agree after
 * each change: the node and edge lists, the edge lists kept by the nodes themselves, and the
 * notices sent to observers. Recorder turns notices into plain Notice values, so that a whole
 * sequence can be compared at once. Tests that remove nodes take a snapshot of the list first,
 * because indexes shift while the node objects stay the same. The last test covers the lifetime of
 * the observations.
 */
#include "graph/model/LMGraph.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace lumora {
namespace {

// kind holds the change kind as a number: in the expectations below, 2 is an insertion and 3 a
// removal. prior marks a notice sent before the change.
struct Notice {
    QString key;
    int kind;
    std::vector<qsizetype> indexes;
    bool prior;
    bool operator==(const Notice&) const = default;
};

// Records every notice of both lists, in delivery order.
class Recorder {
public:
    // The callbacks keep this, so a recorder has to stay at one address while it observes. Create
    // it after the setup whose notices do not matter.
    explicit Recorder(LMGraph& graph,
                      LMListObserverRegistry::Timing timing = LMListObserverRegistry::Timing::AfterChange)
    {
        for (const QString& key : {LMGraph::NodesKey, LMGraph::EdgesKey}) {
            // The key is captured by value because the loop's list is gone when notices arrive.
            observations_.push_back(graph.addObserver(
                key,
                [this, key](const LMListChange& change) {
                    notices.push_back({key, int(change.kind), change.indexes.indexes(), change.isPrior});
                },
                timing));
        }
    }
    std::vector<Notice> notices;

private:
    std::vector<LMListObservation> observations_;
};

// Nodes that have left the graph yield NotFound, so an old snapshot can be checked against the
// present numbering.
std::vector<qsizetype> indexesOf(const LMGraph& graph, const QList<LMGraphNodePtr>& nodes)
{
    std::vector<qsizetype> result;
    for (const auto& node : nodes) {
        result.push_back(graph.indexOfNode(node));
    }
    return result;
}

TEST(LMGraph, AddingNodesNotifiesOneInsertionPerCall)
{
    LMGraph graph;
    Recorder recorder(graph);
    graph.addNodes(0);
    EXPECT_TRUE(recorder.notices.empty());

    graph.addNodes(3);
    graph.addNodeWithName("Low");
    graph.addNodesWithNames({"A", "B"});
    // addNodes(3) gives one notice for its three indexes, while addNodesWithNames gives one for
    // each name, here 4 and 5.
    const std::vector<Notice> expected{
        {"nodes", 2, {0, 1, 2}, false},
        {"nodes", 2, {3}, false},
        {"nodes", 2, {4}, false},
        {"nodes", 2, {5}, false},
    };
    EXPECT_EQ(recorder.notices, expected);
    EXPECT_EQ(graph.countOfNodes(), 6);
    EXPECT_FALSE(graph.objectInNodesAtIndex(0)->hasName());
    EXPECT_EQ(graph.objectInNodesAtIndex(5)->name(), "B");
    // An index past the end answers null.
    EXPECT_EQ(graph.objectInNodesAtIndex(6), nullptr);

    // Adding edges is never announced.
    graph.addEdgeWithSource(0, 1);
    EXPECT_EQ(recorder.notices.size(), expected.size());
}

TEST(LMGraph, ClearAnnouncesBothListsThenNotifiesBoth)
{
    // An empty graph is cleared as well: it still sends all four notices, with no indexes in them.
    for (const int nodeCount : {0, 3}) {
        SCOPED_TRACE(nodeCount);
        LMGraph graph(nodeCount);
        if (nodeCount) {
            graph.addEdgeWithSource(0, 1);
            graph.addEdgeWithSource(1, 2);
        }
        // Null when the graph is empty, hence the check before it is used below.
        const auto keptNode = graph.objectInNodesAtIndex(0);
        Recorder recorder(graph, LMListObserverRegistry::Timing::BeforeAndAfterChange);
        graph.clear();

        const std::vector<qsizetype> nodes = nodeCount ? std::vector<qsizetype>{0, 1, 2} : std::vector<qsizetype>{};
        const std::vector<qsizetype> edges = nodeCount ? std::vector<qsizetype>{0, 1} : std::vector<qsizetype>{};
        const std::vector<Notice> expected{
            {"nodes", 3, nodes, true},
            {"edges", 3, edges, true},
            {"nodes", 3, nodes, false},
            {"edges", 3, edges, false},
        };
        EXPECT_EQ(recorder.notices, expected);
        EXPECT_EQ(graph.countOfNodes(), 0);
        EXPECT_EQ(graph.countOfEdges(), 0);
        if (keptNode) {
            // A node held elsewhere keeps no edge of the cleared graph.
            EXPECT_EQ(graph.indexOfNode(keptNode), LMGraph::NotFound);
            EXPECT_TRUE(keptNode->incomingEdges().isEmpty());
            EXPECT_TRUE(keptNode->outgoingEdges().isEmpty());
            EXPECT_TRUE(keptNode->neighbors().isEmpty());
        }
    }
}

TEST(LMGraph, UndirectedEdgeStandsInBothListsOfBothNodes)
{
    LMGraph graph;
    const auto a = graph.addNodeWithName("a");
    const auto b = graph.addNodeWithName("b");
    const auto edge = graph.addEdgeWithSourceNode(a, b);
    ASSERT_TRUE(edge);
    EXPECT_FLOAT_EQ(edge->weight(), 1.0f);
    EXPECT_EQ(edge->source(), a);
    EXPECT_EQ(edge->target(), b);

    // The edge stands in both lists of a, so its two ends both count as neighbours, a itself
    // included.
    EXPECT_EQ(a->neighbors(), (QList<LMGraphNodePtr>{a, b}));
    EXPECT_EQ(b->neighbors(), (QList<LMGraphNodePtr>{a, b}));
    EXPECT_EQ(graph.edgeFromSourceNode(a, b), edge);
    // Looking up an edge still follows its source and target, even in an undirected graph; only
    // adjacency works both ways.
    EXPECT_EQ(graph.edgeFromSourceNode(b, a), nullptr);
    EXPECT_TRUE(a->isAdjacentTo(b.get()));
    EXPECT_TRUE(b->isAdjacentTo(a.get()));

    // With the flag, the existing edge is answered; without it a second edge is added.
    EXPECT_EQ(graph.addEdgeWithSourceNode(a, b, true), edge);
    EXPECT_EQ(graph.countOfEdges(), 1);
    // The existing edge runs from a to b, so it does not answer for b to a and a second one is
    // added.
    const auto back = graph.addEdgeWithSourceNode(b, a, true);
    EXPECT_NE(back, edge);
    EXPECT_EQ(graph.edgeFromSourceNode(b, a), back);
    EXPECT_EQ(graph.countOfEdges(), 2);
    EXPECT_TRUE(graph.isValid());
}

TEST(LMGraph, LoopsAreFoundOnlyAsLoops)
{
    LMGraph graph(2, true);
    const auto a = graph.objectInNodesAtIndex(0);
    const auto b = graph.objectInNodesAtIndex(1);
    const auto toB = graph.addEdgeWithSourceNode(a, b);
    // Asked while a has an outgoing edge but no loop: that edge must not be taken for one.
    EXPECT_EQ(a->edgeTo(a.get()), nullptr);
    const auto loop = graph.addEdgeWithSourceNode(a, a);
    EXPECT_EQ(a->edgeTo(a.get()), loop);
    EXPECT_EQ(a->edgeFrom(a.get()), loop);
    EXPECT_EQ(a->edgeTo(b.get()), toB);
    EXPECT_EQ(b->edgeFrom(a.get()), toB);
    EXPECT_EQ(b->edgeTo(a.get()), nullptr);
    // Directed: only the real ends' lists.
    EXPECT_EQ(a->outgoingEdges(), (QList<LMGraphEdgePtr>{toB, loop}));
    EXPECT_EQ(b->incomingEdges(), (QList<LMGraphEdgePtr>{toB}));
    EXPECT_TRUE(b->outgoingEdges().isEmpty());
}

TEST(LMGraph, EdgeCreationRejectsMissingNodesAndBadIndexes)
{
    LMGraph graph(3);
    LMGraph other(1);
    const auto a = graph.objectInNodesAtIndex(0);
    EXPECT_EQ(graph.addEdgeWithSourceNode(a, nullptr), nullptr);
    EXPECT_EQ(graph.addEdgeWithSourceNode(nullptr, a), nullptr);
    // A node of another graph is refused just like a missing one.
    EXPECT_EQ(graph.addEdgeWithSourceNode(a, other.objectInNodesAtIndex(0)), nullptr);
    EXPECT_EQ(graph.addEdgeWithSource(0, 3), nullptr);
    // The largest 32-bit index must count as past the end and not wrap round to a small or
    // negative one.
    EXPECT_EQ(graph.addEdgeWithSource(0xffffffffu, 1), nullptr);
    EXPECT_EQ(graph.countOfEdges(), 0);
    // A refused call must not leave half an edge behind in the lists of the valid node.
    EXPECT_TRUE(a->incomingEdges().isEmpty());
    EXPECT_TRUE(a->outgoingEdges().isEmpty());

    // A pair with an index past the end and a trailing lone index are skipped.
    graph.addEdgesFromArray({0, 1, 1, 7, 1, 2, 2});
    // The pairs are 0-1, 1-7 and 1-2 with a lone 2 at the end; 1-7 is dropped, so the second edge
    // is 1-2.
    ASSERT_EQ(graph.countOfEdges(), 2);
    EXPECT_EQ(graph.indexOfNode(graph.objectInEdgesAtIndex(1)->sourceIdentity()), 1);
    EXPECT_EQ(graph.indexOfNode(graph.objectInEdgesAtIndex(1)->targetIdentity()), 2);
    EXPECT_TRUE(graph.isValid());
}

TEST(LMGraph, LookupsAnswerTheFirstMatch)
{
    LMGraph graph;
    // This unnamed node takes index 0, which puts first at 1 and second at 2.
    graph.addNodes(1);
    const auto first = graph.addNodeWithName("Same");
    const auto second = graph.addNodeWithName("Same");
    first->attributes().insert("artist", 7);
    second->attributes().insert("artist", 7);
    EXPECT_EQ(graph.nodeByName("Same"), first);
    EXPECT_EQ(graph.nodeByName(""), nullptr); // the unnamed node has no name, not an empty one
    EXPECT_EQ(graph.nodeByName("Other"), nullptr);
    EXPECT_EQ(graph.nodeByValue(7, "artist"), first);
    EXPECT_EQ(graph.nodeByValue(8, "artist"), nullptr);

    // Renaming changes nothing of the index map.
    first->setName("Renamed");
    EXPECT_EQ(graph.indexOfNode(first), 1);
    // Names are compared as they are now, so the first match moves on to the second node.
    EXPECT_EQ(graph.nodeByName("Same"), second);
    LMGraphNode stranger;
    EXPECT_EQ(graph.indexOfNode(&stranger), LMGraph::NotFound);
    // NotFound is a large positive number: a test for a negative index would miss it.
    EXPECT_EQ(LMGraph::NotFound, std::numeric_limits<qint64>::max());
    EXPECT_TRUE(first->description().startsWith("<LMGraphNode: Renamed at 0x"));
    EXPECT_TRUE(stranger.description().startsWith("<LMGraphNode: (null) at 0x"));
}

TEST(LMGraph, RemovingNodesReindexesAndDetachesTheirEdges)
{
    // 0 - 1, 1 - 2, 2 - 3, 0 - 3
    LMGraph graph(4);
    graph.addEdgesFromArray({0, 1, 1, 2, 2, 3, 0, 3});
    // Keeps the original numbering: nodes[i] below is the node that was at i before any removal.
    const auto nodes = graph.nodes();
    Recorder recorder(graph, LMListObserverRegistry::Timing::BeforeAndAfterChange);

    graph.removeObjectFromNodesAtIndex(0);
    // Edges 0-1 and 0-3 go as well, yet the recorder, which watches both lists, hears only of the
    // node.
    EXPECT_EQ(recorder.notices, (std::vector<Notice>{{"nodes", 3, {0}, true}, {"nodes", 3, {0}, false}}));
    EXPECT_EQ(indexesOf(graph, nodes), (std::vector<qsizetype>{LMGraph::NotFound, 0, 1, 2}));
    EXPECT_EQ(graph.countOfEdges(), 2);
    // No remaining node reaches an edge of the removed node, nor does the removed node.
    EXPECT_EQ(nodes[1]->neighbors(), (QList<LMGraphNodePtr>{nodes[1], nodes[2]}));
    EXPECT_EQ(nodes[3]->neighbors(), (QList<LMGraphNodePtr>{nodes[2], nodes[3]}));
    EXPECT_TRUE(nodes[0]->neighbors().isEmpty());
    EXPECT_TRUE(graph.isValid());

    recorder.notices.clear();
    // Positions count after the first removal: 0 is nodes[1] and 2 is nodes[3]. Index 9 is past
    // the end and is left out of the notice too. Without those two nodes, 1-2 and 2-3 cannot
    // remain.
    graph.removeNodesAtIndexes(LMIndexSet{0, 2, 9});
    EXPECT_EQ(recorder.notices, (std::vector<Notice>{{"nodes", 3, {0, 2}, true}, {"nodes", 3, {0, 2}, false}}));
    ASSERT_EQ(graph.countOfNodes(), 1);
    EXPECT_EQ(graph.objectInNodesAtIndex(0), nodes[2]);
    EXPECT_EQ(graph.countOfEdges(), 0);
    EXPECT_TRUE(nodes[2]->incomingEdges().isEmpty());
    EXPECT_TRUE(nodes[2]->outgoingEdges().isEmpty());
}

TEST(LMGraph, RemovingEdgesDetachesThemFromTheirNodes)
{
    LMGraph graph(3);
    graph.addEdgesFromArray({0, 1, 1, 2});
    const auto middle = graph.objectInNodesAtIndex(1);
    Recorder recorder(graph);
    graph.removeObjectFromEdgesAtIndex(0);
    // Removing an edge directly sends no notice either.
    EXPECT_TRUE(recorder.notices.empty());
    EXPECT_EQ(graph.countOfEdges(), 1);
    EXPECT_EQ(middle->neighbors(), (QList<LMGraphNodePtr>{middle, graph.objectInNodesAtIndex(2)}));
    // The remaining edge has moved down to index 0; 5 is past the end and ignored.
    graph.removeEdgesAtIndexes(LMIndexSet{0, 5});
    EXPECT_EQ(graph.countOfEdges(), 0);
    EXPECT_TRUE(middle->neighbors().isEmpty());
}

TEST(LMGraph, RegularTreeNumbersChildrenLevelByLevel)
{
    // Each number is the child count of one level: 1 root, 2 children, then 2 times 3
    // grandchildren make 9 nodes. The 0 ends the tree, so the 4 has no effect.
    const auto tree = LMGraph::regularTree({2, 3, 0, 4});
    ASSERT_EQ(tree->countOfNodes(), 9);
    ASSERT_EQ(tree->countOfEdges(), 8);
    const std::vector<std::pair<qsizetype, qsizetype>> expected{{0, 1}, {0, 2}, {1, 3}, {1, 4},
                                                                {1, 5}, {2, 6}, {2, 7}, {2, 8}};
    for (qsizetype i = 0; i < 8; ++i) {
        const auto edge = tree->objectInEdgesAtIndex(i);
        EXPECT_EQ(std::make_pair(tree->indexOfNode(edge->sourceIdentity()), tree->indexOfNode(edge->targetIdentity())),
                  expected[std::size_t(i)]);
    }
    EXPECT_FALSE(tree->isDirected());
    // A leading 0 leaves the root alone.
    EXPECT_EQ(LMGraph::regularTree({0, 2})->countOfNodes(), 1);
}

TEST(LMGraph, SnapshotsDoNotFollowChanges)
{
    LMGraph graph(2);
    const auto nodes = graph.nodes();
    graph.addNodes(1);
    graph.addEdgeWithSource(0, 1);
    const auto edges = graph.edges();
    graph.clear();
    // The snapshot was taken before the third node was added and outlasts the clear.
    EXPECT_EQ(nodes.size(), 2);
    EXPECT_EQ(edges.size(), 1);
}

TEST(LMListObserverRegistry, ObserversMayRemoveThemselvesWhileBeingTold)
{
    LMGraph graph;
    int firstCalls = 0;
    int secondCalls = 0;
    // Declared ahead of the first observer so that its callback can refer to it; it is filled in
    // only afterwards.
    LMListObservation second;
    LMListObservation first = graph.addObserver(LMGraph::NodesKey, [&](const LMListChange&) {
        ++firstCalls;
        second.reset(); // the later observer is not told any more, not even of this change
    });
    second = graph.addObserver(LMGraph::NodesKey, [&](const LMListChange&) { ++secondCalls; });
    graph.addNodes(1);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    first.reset();
    // Both observations are reset by now, so this insertion reaches neither callback.
    graph.addNodes(1);
    EXPECT_EQ(firstCalls, 1);

    // An observation outliving its graph is harmless.
    auto shortLived = std::make_unique<LMGraph>();
    LMListObservation dangling = shortLived->addObserver(LMGraph::NodesKey, [](const LMListChange&) {});
    EXPECT_TRUE(dangling.isActive());
    shortLived.reset();
    // The observation notices that its graph is gone, and resetting it afterwards must do no harm.
    EXPECT_FALSE(dangling.isActive());
    dangling.reset();
}

} // namespace
} // namespace lumora
