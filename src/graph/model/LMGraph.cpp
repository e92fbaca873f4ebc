/*
 * Holds a graph as ordered lists of nodes and edges, plus a hash from node pointer to list
 * position that answers membership and index queries without a search. Nodes also carry their own
 * edge lists, so adding or removing an edge has to update both the graph's list and those of its
 * two ends. Every path that changes nodes_ keeps the hash in step with it, because edge insertion,
 * validation and edge removal all rely on it. Structural changes raise revision_, and node
 * insertions and removals are also announced to the registered observers.
 */
#include "graph/model/LMGraph.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QSet>

#include <QSet>

#include <stdexcept>

namespace lumora {

LMGraph::LMGraph()
    : LMGraph(0, false)
{
}

LMGraph::LMGraph(qsizetype nodeCount, bool directed)
    : directed_(directed)
{
    // A negative count is clamped for reserve() and then ignored by addNodes(), so it yields an
    // empty graph.
    nodes_.reserve(std::max<qsizetype>(nodeCount, 0));
    addNodes(nodeCount);
}

LMGraph::~LMGraph() = default;

std::shared_ptr<LMGraph> LMGraph::graphWithNodes(qsizetype nodeCount, bool directed)
{
    return std::make_shared<LMGraph>(nodeCount, directed);
}

// Builds the tree level by level, numbering nodes in the order they are created. Factors {2, 3}
// give the root 0 children 1 and 2, then 1 gets 3, 4, 5 and 2 gets 6, 7, 8: nine nodes and eight
// edges. An empty list gives the root alone.
std::shared_ptr<LMGraph> LMGraph::regularTree(const QList<quint32>& branchingFactors)
{
    QList<quint32> pairs;
    QList<quint32> level{0};
    quint32 highest = 0;
    for (quint32 factor : branchingFactors) {
        // A zero factor leaves the next level without parents, so later factors could add nothing.
        if (factor == 0) {
            break;
        }
        QList<quint32> next;
        for (quint32 parent : level) {
            for (quint32 child = 0; child < factor; ++child) {
                ++highest;
                pairs << parent << highest;
                next << highest;
            }
        }
        level = std::move(next);
    }
    // Node indexes start at 0, so the count is one more than the highest. The nodes must exist
    // before the pairs are added, since a pair naming an absent index adds no edge.
    auto graph = std::make_shared<LMGraph>(qsizetype(highest) + 1);
    graph->addEdgesFromArray(pairs);
    return graph;
}

LMGraphNodePtr LMGraph::objectInNodesAtIndex(qsizetype index) const
{
    return index >= 0 && index < nodes_.size() ? nodes_.at(index) : nullptr;
}

LMGraphEdgePtr LMGraph::objectInEdgesAtIndex(qsizetype index) const
{
    return index >= 0 && index < edges_.size() ? edges_.at(index) : nullptr;
}

// The pointer serves only as a hash key and is not dereferenced, so a node of another graph simply
// gives NotFound.
qsizetype LMGraph::indexOfNode(const LMGraphNode* node) const
{
    const auto found = nodesToIDs_.constFind(node);
    return found == nodesToIDs_.constEnd() ? NotFound : found.value();
}

LMGraphNodePtr LMGraph::nodeByName(const QString& name) const
{
    for (const auto& node : nodes_) {
        // Unnamed nodes are passed over even when the name sought is empty. With duplicate names
        // the lowest index wins.
        if (node->hasName() && node->name() == name) {
            return node;
        }
    }
    return nullptr;
}

LMGraphNodePtr LMGraph::nodeByValue(const QVariant& value, const QString& key) const
{
    for (const auto& node : nodes_) {
        const auto found = node->attributes().constFind(key);
        // A node lacking the attribute never matches, not even when the value sought is an invalid
        // QVariant.
        if (found != node->attributes().constEnd() && found.value() == value) {
            return node;
        }
    }
    return nullptr;
}

LMGraphEdgePtr LMGraph::edgeFromSourceNode(const LMGraphNodePtr& a, const LMGraphNodePtr& b) const
{
    return a ? a->edgeTo(b.get()) : nullptr;
}

bool LMGraph::isValid() const
{
    for (const auto& edge : edges_) {
        if (indexOfNode(edge->sourceIdentity()) == NotFound
            || indexOfNode(edge->targetIdentity()) == NotFound) {
            return false;
        }
    }
    return true;
}

LMGraphNodePtr LMGraph::addNodeWithName(const QString& name)
{
    appendNodes(1, &name);
    return nodes_.last();
}

void LMGraph::addNodes(qsizetype count)
{
    appendNodes(count, nullptr);
}

// Each name is a separate insertion with its own notification and revision step, whereas
// addNodes() announces its whole batch once.
void LMGraph::addNodesWithNames(const QStringList& names)
{
    for (const QString& name : names) {
        addNodeWithName(name);
    }
}

// Shared by the named and unnamed insertions: a null name makes unnamed nodes, otherwise all nodes
// of the call get the same name. A count of zero or less changes nothing and notifies nobody.
void LMGraph::appendNodes(qsizetype count, const QString* name)
{
    if (count <= 0) {
        return;
    }
    const qsizetype first = nodes_.size();
    for (qsizetype i = 0; i < count; ++i) {
        auto node = name ? std::make_shared<LMGraphNode>(*name) : std::make_shared<LMGraphNode>();
        // The size before the append is the index the node is about to take, so the hash entry has
        // to be made first.
        nodesToIDs_.insert(node.get(), nodes_.size());
        nodes_.append(std::move(node));
    }
    ++revision_;
    const LMIndexSet inserted = LMIndexSet::range(first, count);
    observers_.willChange(NodesKey, LMListChangeKind::Insertion, inserted);
    observers_.didChange(NodesKey, LMListChangeKind::Insertion, inserted);
}

LMGraphEdgePtr LMGraph::addEdgeWithSourceNode(const LMGraphNodePtr& a, const LMGraphNodePtr& b,
                                              bool onlyIfMissing)
{
    // Both ends must belong to this graph, otherwise the edge would make isValid() fail. Absent
    // nodes and out-of-range indexes passed on by addEdgeWithSource() end here with null.
    if (!a || !b || indexOfNode(a) == NotFound || indexOfNode(b) == NotFound) {
        return nullptr;
    }
    if (onlyIfMissing) {
        // The existing edge is returned with the lists and revision_ untouched.
        if (auto existing = a->edgeTo(b.get())) {
            return existing;
        }
    }
    auto edge = std::make_shared<LMGraphEdge>(a, b);
    edges_.append(edge);
    if (directed_) {
        a->addOutgoingEdge(edge);
        b->addIncomingEdge(edge);
    } else {
        a->addUndirectedEdge(edge);
        b->addUndirectedEdge(edge);
    }
    ++revision_;
    return edge;
}

LMGraphEdgePtr LMGraph::addEdgeWithSource(quint32 source, quint32 target)
{
    return addEdgeWithSourceNode(objectInNodesAtIndex(source), objectInNodesAtIndex(target));
}

void LMGraph::addEdgesFromArray(const QList<quint32>& indexPairs)
{
    // A trailing index without a partner is ignored: {0, 1, 2} adds only the edge 0-1.
    for (qsizetype i = 0; i + 1 < indexPairs.size(); i += 2) {
        addEdgeWithSource(indexPairs.at(i), indexPairs.at(i + 1));
    }
}

void LMGraph::clear()
{
    // The ranges are taken while the lists are still full, because the didChange calls need them
    // after the lists are emptied.
    const LMIndexSet formerNodes = LMIndexSet::range(0, nodes_.size());
    const LMIndexSet formerEdges = LMIndexSet::range(0, edges_.size());
    observers_.willChange(NodesKey, LMListChangeKind::Removal, formerNodes);
    observers_.willChange(EdgesKey, LMListChangeKind::Removal, formerEdges);
    // Nodes may outlive the graph's list if a caller holds them, so their edge lists are emptied
    // too.
    for (const auto& node : std::as_const(nodes_)) {
        node->removeAllEdges();
    }
    nodes_.clear();
    edges_.clear();
    nodesToIDs_.clear();
    ++revision_;
    observers_.didChange(NodesKey, LMListChangeKind::Removal, formerNodes);
    observers_.didChange(EdgesKey, LMListChangeKind::Removal, formerEdges);
}

// Takes edges already removed from edges_ out of their end nodes' lists. Must run while nodes_ and
// nodesToIDs_ still agree, as it finds each node through its stored index.
void LMGraph::detachEdges(const QList<LMGraphEdgePtr>& removed)
{
    if (removed.isEmpty()) {
        return;
    }
    QSet<const LMGraphEdge*> gone;
    for (const auto& edge : removed) {
        gone.insert(edge.get());
    }
    const auto isGone = [&gone](const LMGraphEdgePtr& edge) { return gone.contains(edge.get()); };
    QSet<const LMGraphNode*> touched;
    for (const auto& edge : removed) {
        for (const LMGraphNode* end : {edge->sourceIdentity(), edge->targetIdentity()}) {
            // One pass per node drops all its removed edges at once, so a node shared by many of
            // them is filtered only once.
            if (touched.contains(end)) {
                continue;
            }
            touched.insert(end);
            const qsizetype index = indexOfNode(end);
            if (index != NotFound) {
                nodes_.at(index)->removeEdgesIf(isGone);
            }
        }
    }
}

void LMGraph::removeObjectFromEdgesAtIndex(qsizetype index)
{
    removeEdgesAtIndexes(LMIndexSet{index});
}

void LMGraph::removeEdgesAtIndexes(const LMIndexSet& indexes)
{
    QList<LMGraphEdgePtr> removed;
    // Highest index first, so that a removal does not shift those still to come: for {1, 3},
    // taking 1 first would move the edge at 3 to 2.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        if (*it >= 0 && *it < edges_.size()) {
            removed.append(edges_.takeAt(*it));
        }
    }
    if (removed.isEmpty()) {
        return;
    }
    detachEdges(removed);
    ++revision_;
}

// Rewrites the stored positions from the given index to the end; entries for earlier nodes must
// already be right.
void LMGraph::reindexFrom(qsizetype first)
{
    for (qsizetype i = first; i < nodes_.size(); ++i) {
        nodesToIDs_.insert(nodes_.at(i).get(), i);
    }
}

void LMGraph::removeObjectFromNodesAtIndex(qsizetype index)
{
    removeNodes(LMIndexSet{index}, "Graph data structure invalid after removeObjectFromNodesAtIndex");
}

void LMGraph::removeNodesAtIndexes(const LMIndexSet& indexes)
{
    removeNodes(indexes, "Graph data structure invalid after removeNodesAtIndexes");
}

void LMGraph::removeNodes(const LMIndexSet& requested, const char* failureDescription)
{
    // Out-of-range indexes are dropped first, so observers are told only of nodes that really go,
    // and a request with none left has no effect.
    LMIndexSet indexes;
    for (qsizetype index : requested) {
        if (index >= 0 && index < nodes_.size()) {
            indexes.insert(index);
        }
    }
    if (indexes.isEmpty()) {
        return;
    }
    QSet<const LMGraphNode*> removedNodes;
    for (qsizetype index : indexes) {
        removedNodes.insert(nodes_.at(index).get());
    }

    // The edges go first, from the graph and from the remaining nodes' lists, so that no edge
    // of a removed node stays reachable.
    QList<LMGraphEdgePtr> removedEdges;
    // Walking backwards keeps the positions still to be visited unchanged when an edge is taken
    // out.
    for (qsizetype i = edges_.size() - 1; i >= 0; --i) {
        const auto& edge = edges_.at(i);
        if (removedNodes.contains(edge->sourceIdentity()) || removedNodes.contains(edge->targetIdentity())) {
            removedEdges.append(edges_.takeAt(i));
        }
    }
    detachEdges(removedEdges);

    observers_.willChange(NodesKey, LMListChangeKind::Removal, indexes);
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        // The local pointer keeps the node alive until its hash entry and edge list are cleared,
        // even if the graph held the last reference.
        const LMGraphNodePtr node = nodes_.takeAt(*it);
        nodesToIDs_.remove(node.get());
        node->removeAllEdges();
    }
    // Nodes before the lowest removed index have not moved. Removing {1, 3} from five nodes leaves
    // 0 in place, while the former 2 and 4 become 1 and 2.
    reindexFrom(indexes.first());
    ++revision_;
    observers_.didChange(NodesKey, LMListChangeKind::Removal, indexes);

    if (!isValid()) {
        // Thrown after the lists have changed and observers have been told; nothing is rolled
        // back.
        throw std::logic_error(failureDescription);
    }
}

LMListObservation LMGraph::addObserver(const QString& key, LMListObserverRegistry::Handler handler,
                                       LMListObserverRegistry::Timing timing)
{
    return observers_.addObserver(key, std::move(handler), timing);
}

void LMGraph::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeBool(QStringLiteral("directed"), directed_);
    ArchiveValue::List nodes;
    for (const LMGraphNodePtr& node : nodes_) {
        nodes.append(ArchiveValue::object(node));
    }
    // NodesKey and EdgesKey name the archive entries as well as the lists in change notifications,
    // so altering them also changes the archive format.
    coder.encodeValue(NodesKey, ArchiveValue::list(nodes));
    ArchiveValue::List edges;
    for (const LMGraphEdgePtr& edge : edges_) {
        edges.append(ArchiveValue::object(edge));
    }
    coder.encodeValue(EdgesKey, ArchiveValue::list(edges));
}

bool LMGraph::initWithCoder(KeyedUnarchiver& coder)
{
    directed_ = coder.decodeBool(QStringLiteral("directed")).value_or(false);
    nodes_.clear();
    nodesToIDs_.clear();
    for (const ArchiveValue& element : coder.decodeValue(NodesKey).toList()) {
        LMGraphNodePtr node = element.toObjectOf<LMGraphNode>();
        // A node listed twice is kept once, at its first position, so that each pointer maps to
        // one index. The edges below are checked against this hash, so nodes must be read first.
        if (node && !nodesToIDs_.contains(node.get())) {
            nodesToIDs_.insert(node.get(), nodes_.size());
            nodes_.append(std::move(node));
        }
    }
    edges_.clear();
    for (const ArchiveValue& element : coder.decodeValue(EdgesKey).toList()) {
        LMGraphEdgePtr edge = element.toObjectOf<LMGraphEdge>();
        // An edge must never lead to a node the graph does not hold.
        if (edge && nodesToIDs_.contains(edge->sourceIdentity()) && nodesToIDs_.contains(edge->targetIdentity())) {
            edges_.append(std::move(edge));
        }
    }
    QSet<const LMGraphEdge*> kept;
    for (const LMGraphEdgePtr& edge : std::as_const(edges_)) {
        kept.insert(edge.get());
    }
    for (const LMGraphNodePtr& node : std::as_const(nodes_)) {
        // Restored nodes bring edge lists of their own; whatever is not in the graph's accepted
        // edges is dropped so that the two agree.
        node->removeEdgesIf([&kept](const LMGraphEdgePtr& edge) { return !kept.contains(edge.get()); });
    }
    ++revision_;
    return true;
}

// A graph's archive stores its nodes and edges as objects of their own, so allowing LMGraph alone
// would not cover its contents.
void LMGraph::allowArchiveClasses(KeyedUnarchiver& coder)
{
    coder.allowClass<LMGraph>(QStringLiteral("LMGraph"));
    coder.allowClass<LMGraphNode>(QStringLiteral("LMGraphNode"));
    coder.allowClass<LMGraphEdge>(QStringLiteral("LMGraphEdge"));
}

} // namespace lumora
