#pragma once

#include "graph/model/LMGraphEdge.h"
#include "platform/KeyedArchiving.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace lumora {

class LMGraphNode;
using LMGraphNodePtr = std::shared_ptr<LMGraphNode>;

// A node of a graph: an optional name, its edges and a free-form attribute map (the map screen
// keeps the node's artist under "artist"). Nodes are always held by std::shared_ptr: edges
// refer to them weakly, and neighbors() hands out shared references.
//
// In an undirected graph each edge stands in both lists of both of its nodes, so a node's
// neighbors() holds the node itself once per edge besides each real neighbour.
//
// Archive: "name" and "attributes" in full (attribute values that an archive cannot hold, such
// as records, are left out), "incomingEdges" and "outgoingEdges" by reference only: they come
// back where the edges themselves are written in full, as the graph's "edges" does.
class LMGraphNode : public KeyedArchiving, public std::enable_shared_from_this<LMGraphNode> {
public:
    LMGraphNode() = default;
    explicit LMGraphNode(const QString& name);
    LMGraphNode(const LMGraphNode&) = delete;
    LMGraphNode& operator=(const LMGraphNode&) = delete;

    // A null string for an unnamed node.
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    bool hasName() const { return !name_.isNull(); }

    // The live map: callers change it in place.
    QVariantMap& attributes() { return attributes_; }
    const QVariantMap& attributes() const { return attributes_; }

    // Copies of the lists.
    QList<LMGraphEdgePtr> incomingEdges() const { return incomingEdges_; }
    QList<LMGraphEdgePtr> outgoingEdges() const { return outgoingEdges_; }

    void addIncomingEdge(const LMGraphEdgePtr& edge);
    void addOutgoingEdge(const LMGraphEdgePtr& edge);
    // Appends the edge to both lists.
    void addUndirectedEdge(const LMGraphEdgePtr& edge);

    // The first incoming edge whose source is `other` (edgeFrom) or the first outgoing edge
    // whose target is `other` (edgeTo); for the node itself, the first loop in that list.
    // Only the named end counts: in an undirected graph an edge b->a stands in a's outgoing
    // list with target a, so a.edgeTo(b) does not find it.
    LMGraphEdgePtr edgeFrom(const LMGraphNode* other) const;
    LMGraphEdgePtr edgeTo(const LMGraphNode* other) const;
    bool isAdjacentTo(const LMGraphNode* other) const;

    // The sources of the incoming edges, then the targets of the outgoing edges, in list
    // order, duplicates kept.
    QList<LMGraphNodePtr> neighbors() const;

    // "<LMGraphNode: name at 0x...>"
    QString description() const;

    QString archiveClassName() const override { return QStringLiteral("LMGraphNode"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    friend class LMGraph;
    // Drops every edge for which `drop` answers true from both lists.
    template <typename Predicate>
    void removeEdgesIf(Predicate drop)
    {
        incomingEdges_.removeIf(drop);
        outgoingEdges_.removeIf(drop);
    }
    void removeAllEdges();

    QString name_;
    QList<LMGraphEdgePtr> incomingEdges_;
    QList<LMGraphEdgePtr> outgoingEdges_;
    QVariantMap attributes_;
};

} // namespace lumora
