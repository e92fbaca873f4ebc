/*
 * Keeps a node's two edge lists, searches them for a given neighbour and moves the node in and out
 * of an archive. The searches compare the end pointers stored in the edges, while the neighbour
 * list locks the ends and so yields live nodes only. Adding or clearing edges touches this node
 * alone; the caller has to update the node at the other end.
 */
#include "graph/model/LMGraphNode.h"

#include "platform/ArchiveVariant.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"


namespace lumora {

LMGraphNode::LMGraphNode(const QString& name)
    : name_(name)
{
}

void LMGraphNode::addIncomingEdge(const LMGraphEdgePtr& edge)
{
    incomingEdges_.append(edge);
}

void LMGraphNode::addOutgoingEdge(const LMGraphEdgePtr& edge)
{
    outgoingEdges_.append(edge);
}

void LMGraphNode::addUndirectedEdge(const LMGraphEdgePtr& edge)
{
    incomingEdges_.append(edge);
    outgoingEdges_.append(edge);
}

LMGraphEdgePtr LMGraphNode::edgeFrom(const LMGraphNode* other) const
{
    // The loop case must test both ends. An undirected edge a->b also stands in a's incoming list
    // with source a, so searching for a itself by source alone would return a->b as if it were a
    // loop.
    for (const auto& edge : incomingEdges_) {
        if (other == this ? (edge->sourceIdentity() == this && edge->targetIdentity() == this)
                          : edge->sourceIdentity() == other) {
            return edge;
        }
    }
    return nullptr;
}

LMGraphEdgePtr LMGraphNode::edgeTo(const LMGraphNode* other) const
{
    for (const auto& edge : outgoingEdges_) {
        if (other == this ? (edge->sourceIdentity() == this && edge->targetIdentity() == this)
                          : edge->targetIdentity() == other) {
            return edge;
        }
    }
    return nullptr;
}

bool LMGraphNode::isAdjacentTo(const LMGraphNode* other) const
{
    return edgeFrom(other) || edgeTo(other);
}

QList<LMGraphNodePtr> LMGraphNode::neighbors() const
{
    QList<LMGraphNodePtr> result;
    // An upper bound, since edges whose end is gone are skipped. With a single undirected edge
    // a->b, both a and b get [a, b].
    result.reserve(incomingEdges_.size() + outgoingEdges_.size());
    for (const auto& edge : incomingEdges_) {
        if (auto source = edge->source()) {
            result.append(std::move(source));
        }
    }
    for (const auto& edge : outgoingEdges_) {
        if (auto target = edge->target()) {
            result.append(std::move(target));
        }
    }
    return result;
}

QString LMGraphNode::description() const
{
    return QStringLiteral("<LMGraphNode: %1 at 0x%2>")
        .arg(hasName() ? name_ : QStringLiteral("(null)"))
        .arg(reinterpret_cast<quintptr>(this), 0, 16);
}

namespace {

ArchiveValue edgeReferences(const QList<LMGraphEdgePtr>& edges)
{
    ArchiveValue::List list;
    for (const LMGraphEdgePtr& edge : edges) {
        list.append(ArchiveValue::conditionalObject(edge));
    }
    return ArchiveValue::list(list);
}

QList<LMGraphEdgePtr> edgesOf(const ArchiveValue& value)
{
    QList<LMGraphEdgePtr> edges;
    for (const ArchiveValue& element : value.toList()) {
        // Elements that do not resolve to an edge are dropped, so the list gets no null entry and
        // the searches can dereference what they find.
        if (auto edge = element.toObjectOf<LMGraphEdge>()) {
            edges.append(std::move(edge));
        }
    }
    return edges;
}

} // namespace

void LMGraphNode::encodeWithCoder(KeyedArchiver& coder) const
{
    // Only a null name is left out; an empty one is written. A missing name reads back as null, so
    // an unnamed node stays unnamed.
    if (hasName()) {
        coder.encodeText(QStringLiteral("name"), name_);
    }
    coder.encodeValue(QStringLiteral("attributes"), archiveValueFromVariant(attributes_).value_or(ArchiveValue()));
    coder.encodeValue(QStringLiteral("incomingEdges"), edgeReferences(incomingEdges_));
    coder.encodeValue(QStringLiteral("outgoingEdges"), edgeReferences(outgoingEdges_));
}

bool LMGraphNode::initWithCoder(KeyedUnarchiver& coder)
{
    name_ = coder.decodeText(QStringLiteral("name")).value_or(QString());
    attributes_ = variantFromArchiveValue(coder.decodeValue(QStringLiteral("attributes"))).toMap();
    incomingEdges_ = edgesOf(coder.decodeValue(QStringLiteral("incomingEdges")));
    outgoingEdges_ = edgesOf(coder.decodeValue(QStringLiteral("outgoingEdges")));
    return true;
}

void LMGraphNode::removeAllEdges()
{
    incomingEdges_.clear();
    outgoingEdges_.clear();
}

} // namespace lumora
