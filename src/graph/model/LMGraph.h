#pragma once

#include "graph/model/LMGraphEdge.h"
#include "graph/model/LMGraphNode.h"
#include "graph/model/LMIndexSet.h"
#include "graph/model/LMListObserverRegistry.h"
#include "platform/KeyedArchiving.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <limits>
#include <memory>

namespace lumora {

// The data behind the map: nodes (a node's index is its position in the node list) and edges
// with a weight. The map's graph is undirected: each edge is added to the incoming and the
// outgoing list of both of its nodes.
//
// Observation: the lists "nodes" and "edges" are observable (addObserver). Observers are told
// synchronously, inside the change, of the change kind (Insertion = 2, Removal = 3) and the
// affected indexes:
//   addNodeWithName, addNodes, addNodesWithNames  "nodes" insertion at the new indexes
//                                                 (addNodes: one notice; addNodes(0): none)
//   removeObjectFromNodesAtIndex, removeNodesAtIndexes
//                                                 "nodes" removal at the given indexes (the
//                                                 edges touching them go without a notice)
//   clear                                         prior notices "nodes" then "edges", the
//                                                 emptying, then "nodes" and "edges" removals of
//                                                 all former indexes (empty sets when empty)
// Adding and removing edges is never announced; revision() lets a reader notice it instead.
//
// Archive: "directed", "nodes" and "edges"; reading rebuilds the index map from the nodes and
// keeps only the edges both of whose nodes it holds.
//
// Thread safety: none of its own. In the application every access is serialised by the graph
// view's lock, so the observers, which run inside a change, run under it too.
class LMGraph : public KeyedArchiving {
public:
    static constexpr qsizetype NotFound = std::numeric_limits<qint64>::max();
    static inline const QString NodesKey = QStringLiteral("nodes");
    static inline const QString EdgesKey = QStringLiteral("edges");

    LMGraph();
    explicit LMGraph(qsizetype nodeCount, bool directed = false);
    LMGraph(const LMGraph&) = delete;
    LMGraph& operator=(const LMGraph&) = delete;
    ~LMGraph() override;

    static std::shared_ptr<LMGraph> graphWithNodes(qsizetype nodeCount, bool directed = false);
    // A tree: the root, then for each branching factor every node of the current level gets
    // that many children, numbered consecutively. The list ends at its first 0.
    static std::shared_ptr<LMGraph> regularTree(const QList<quint32>& branchingFactors);

    // Queries.
    qsizetype countOfNodes() const { return nodes_.size(); }
    qsizetype countOfEdges() const { return edges_.size(); }
    // The node or edge at the index; none for an index outside the list.
    LMGraphNodePtr objectInNodesAtIndex(qsizetype index) const;
    LMGraphEdgePtr objectInEdgesAtIndex(qsizetype index) const;
    // Snapshots that later changes do not touch (implicitly shared, so cheap to take).
    QList<LMGraphNodePtr> nodes() const { return nodes_; }
    QList<LMGraphEdgePtr> edges() const { return edges_; }
    // The live lists, for walking without a copy; invalidated by any change.
    const QList<LMGraphNodePtr>& nodeEnumerator() const { return nodes_; }
    const QList<LMGraphEdgePtr>& edgeEnumerator() const { return edges_; }

    // Constant time, by identity; NotFound for a node that is not in the graph.
    qsizetype indexOfNode(const LMGraphNode* node) const;
    qsizetype indexOfNode(const LMGraphNodePtr& node) const { return indexOfNode(node.get()); }

    // The first node in list order with that name (unnamed nodes never match); none if none.
    LMGraphNodePtr nodeByName(const QString& name) const;
    // The first node whose attribute under `key` equals `value`; none if none.
    LMGraphNodePtr nodeByValue(const QVariant& value, const QString& key) const;
    // The first edge of a's outgoing list whose target is b (see LMGraphNode::edgeTo).
    LMGraphEdgePtr edgeFromSourceNode(const LMGraphNodePtr& a, const LMGraphNodePtr& b) const;

    bool isDirected() const { return directed_; }
    // Whether every edge's source and target are nodes of the graph.
    bool isValid() const;

    // Changes.
    LMGraphNodePtr addNodeWithName(const QString& name);
    void addNodes(qsizetype count);
    void addNodesWithNames(const QStringList& names);

    // None when a or b is missing or not a node of this graph. With onlyIfMissing, a's
    // existing edge to b (a->edgeTo(b)) is answered instead of a new one.
    LMGraphEdgePtr addEdgeWithSourceNode(const LMGraphNodePtr& a, const LMGraphNodePtr& b,
                                         bool onlyIfMissing = false);
    // By node index; an index past the end adds nothing and answers none.
    LMGraphEdgePtr addEdgeWithSource(quint32 source, quint32 target);
    // Pairs of node indexes: source, target, source, target, ... A trailing unpaired index and
    // pairs with an index past the end are ignored.
    void addEdgesFromArray(const QList<quint32>& indexPairs);

    // Empties both lists, the index map, and the nodes' own edge lists (nodes may live on in
    // other holders, and must not keep edges of a graph that no longer has them).
    void clear();

    // Remove edges from the graph and from their nodes' lists; no notice.
    void removeObjectFromEdgesAtIndex(qsizetype index);
    void removeEdgesAtIndexes(const LMIndexSet& indexes);

    // Remove the nodes and every edge touching one of them, from the graph and from every
    // remaining node's lists. Indexes outside the list are ignored.
    void removeObjectFromNodesAtIndex(qsizetype index);
    void removeNodesAtIndexes(const LMIndexSet& indexes);

    // Observe "nodes" (NodesKey) or "edges" (EdgesKey); see the class comment.
    [[nodiscard]] LMListObservation addObserver(
        const QString& key, LMListObserverRegistry::Handler handler,
        LMListObserverRegistry::Timing timing = LMListObserverRegistry::Timing::AfterChange);

    // Grows with every change of the node or edge list (announced or not), so that a reader
    // that caches what it derives from the lists (the layout's edge index pairs) knows when to
    // derive it again.
    quint64 revision() const { return revision_; }

    QString archiveClassName() const override { return QStringLiteral("LMGraph"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // Lets an archive reader make the graph's classes.
    static void allowArchiveClasses(KeyedUnarchiver& coder);

private:
    void appendNodes(qsizetype count, const QString* name);
    void reindexFrom(qsizetype first);
    void detachEdges(const QList<LMGraphEdgePtr>& removed);
    void removeNodes(const LMIndexSet& indexes, const char* failureDescription);

    bool directed_ = false;
    QList<LMGraphNodePtr> nodes_;
    QList<LMGraphEdgePtr> edges_;
    QHash<const LMGraphNode*, qsizetype> nodesToIDs_;
    LMListObserverRegistry observers_;
    quint64 revision_ = 0;
};

} // namespace lumora
