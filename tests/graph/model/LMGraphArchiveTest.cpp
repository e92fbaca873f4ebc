/*
 * Archives a graph or a single node, reads it back through roundTrip() and compares the result
 * with what was built. The checks cover what must be restored beyond plain values: object identity
 * between edges and nodes, the lookups by node and by name, and the direction of the graph. Each
 * test builds its own graph.
 */
#include "graph/model/LMGraph.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QPointF>

#include <gtest/gtest.h>

#include <memory>

using namespace lumora;

namespace {

struct Opaque {
    int value = 0;
};

// Writes the value as the archive's root and reads it back with the graph's classes allowed.
ArchiveValue roundTrip(const ArchiveValue& root)
{
    KeyedUnarchiver unarchiver;
    LMGraph::allowArchiveClasses(unarchiver);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(unarchiver.load(KeyedArchiver::archivedData(root))) << unarchiver.errorString().toStdString();
    const ArchiveValue value = unarchiver.decodeRootObject();
    // A class missing from the allowed ones would show up here rather than as a puzzling null
    // later.
    EXPECT_TRUE(unarchiver.droppedItems().isEmpty()) << unarchiver.droppedItems().join(QLatin1Char('\n')).toStdString();
    return value;
}

} // namespace

TEST(LMGraphArchive, GraphWithEdgesComesBackWhole)
{
    auto graph = std::make_shared<LMGraph>();
    graph->addNodesWithNames({QStringLiteral("Air"), QStringLiteral("Beck"), QStringLiteral("Cocteau Twins")});
    graph->objectInNodesAtIndex(0)->attributes().insert(QStringLiteral("plays"), 42);
    graph->objectInNodesAtIndex(0)->attributes().insert(QStringLiteral("tags"), QVariantList{QStringLiteral("french"), 1.5});
    graph->objectInNodesAtIndex(0)->attributes().insert(QStringLiteral("where"), QPointF(3, 4));
    // Records an archive cannot hold stay behind.
    graph->objectInNodesAtIndex(1)->attributes().insert(QStringLiteral("artist"), QVariant::fromValue(std::make_shared<Opaque>()));
    const auto ab = graph->addEdgeWithSource(0, 1);
    ab->setWeight(2.5f);
    graph->addEdgeWithSource(1, 2);

    const auto read = roundTrip(ArchiveValue::object(graph)).toObjectOf<LMGraph>();
    // Stops here when the root is not a graph, since every later line dereferences it.
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isDirected());
    ASSERT_EQ(read->countOfNodes(), 3);
    ASSERT_EQ(read->countOfEdges(), 2);
    EXPECT_TRUE(read->isValid());

    const LMGraphNodePtr air = read->objectInNodesAtIndex(0);
    const LMGraphNodePtr beck = read->objectInNodesAtIndex(1);
    const LMGraphNodePtr cocteau = read->objectInNodesAtIndex(2);
    EXPECT_EQ(air->name(), QStringLiteral("Air"));
    EXPECT_EQ(cocteau->name(), QStringLiteral("Cocteau Twins"));
    // The index map is rebuilt from the node list.
    EXPECT_EQ(read->indexOfNode(cocteau), 2);
    EXPECT_EQ(read->nodeByName(QStringLiteral("Beck")), beck);

    // Edges name the very node objects of the graph.
    const LMGraphEdgePtr edge = read->objectInEdgesAtIndex(0);
    // These compare pointers, so an equal copy of the node would fail.
    EXPECT_EQ(edge->source(), air);
    EXPECT_EQ(edge->target(), beck);
    EXPECT_FLOAT_EQ(edge->weight(), 2.5f);
    EXPECT_EQ(read->edgeFromSourceNode(air, beck), edge);
    EXPECT_TRUE(beck->isAdjacentTo(cocteau.get()));
    // Undirected: each edge stands in both lists of both nodes, as it did.
    EXPECT_EQ(beck->incomingEdges().size(), 2);
    // Beck is the target of one edge and the source of the other; a directed graph would give 1 in
    // each list.
    EXPECT_EQ(beck->outgoingEdges().size(), 2);

    // Read as a number, so the integer width the archive hands back does not matter.
    EXPECT_EQ(air->attributes().value(QStringLiteral("plays")).toLongLong(), 42);
    EXPECT_EQ(air->attributes().value(QStringLiteral("tags")).toList().size(), 2);
    EXPECT_EQ(air->attributes().value(QStringLiteral("where")).toPointF(), QPointF(3, 4));
    // The record leaves no entry at all, not even a key with an empty value.
    EXPECT_TRUE(beck->attributes().isEmpty());
}

TEST(LMGraphArchive, NodeAloneComesBackWithoutItsEdges)
{
    auto graph = std::make_shared<LMGraph>();
    graph->addNodesWithNames({QStringLiteral("a"), QStringLiteral("b")});
    // Gives node a an edge to lose; without it the empty lists below would prove nothing.
    graph->addEdgeWithSource(0, 1);
    // Neither the edge nor the other node is written in full: the references come back empty.
    const auto node = roundTrip(ArchiveValue::object(graph->objectInNodesAtIndex(0))).toObjectOf<LMGraphNode>();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->name(), QStringLiteral("a"));
    EXPECT_TRUE(node->incomingEdges().isEmpty());
    EXPECT_TRUE(node->outgoingEdges().isEmpty());
    EXPECT_TRUE(node->attributes().isEmpty());
}

TEST(LMGraphArchive, DirectedGraphKeepsItsDirection)
{
    auto graph = std::make_shared<LMGraph>(3, true);
    graph->addEdgesFromArray({0, 1, 1, 2});
    const auto read = roundTrip(ArchiveValue::object(graph)).toObjectOf<LMGraph>();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isDirected());
    // Node 1 is the target of 0-1 and the source of 1-2. Had the direction been lost, both of its
    // lists would hold two edges.
    const LMGraphNodePtr middle = read->objectInNodesAtIndex(1);
    ASSERT_EQ(middle->incomingEdges().size(), 1);
    ASSERT_EQ(middle->outgoingEdges().size(), 1);
    EXPECT_EQ(middle->incomingEdges().first()->source(), read->objectInNodesAtIndex(0));
    EXPECT_EQ(middle->outgoingEdges().first()->target(), read->objectInNodesAtIndex(2));
}
