#include "graph/model/LMGraphNode.h"

#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QPointF>
#include <QSizeF>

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

// An attribute as an archive value; none for what an archive cannot hold.
std::optional<ArchiveValue> archiveValueOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return ArchiveValue::text(value.toString());
    case QMetaType::Bool:
        return ArchiveValue::boolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ArchiveValue::integer(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return ArchiveValue::real(value.toDouble());
    case QMetaType::QPointF:
    case QMetaType::QPoint:
        return ArchiveValue::point(value.toPointF());
    case QMetaType::QSizeF:
    case QMetaType::QSize:
        return ArchiveValue::size(value.toSizeF());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        ArchiveValue::List list;
        for (const QVariant& element : value.toList()) {
            if (auto archived = archiveValueOf(element)) {
                list.append(*archived);
            }
        }
        return ArchiveValue::list(list);
    }
    case QMetaType::QVariantMap: {
        ArchiveValue::Dictionary dictionary;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (auto archived = archiveValueOf(it.value())) {
                dictionary.insert(it.key(), *archived);
            }
        }
        return ArchiveValue::dictionary(dictionary);
    }
    default:
        return std::nullopt;
    }
}

QVariant variantOf(const ArchiveValue& value)
{
    switch (value.type()) {
    case ArchiveValue::Type::Text:
        return *value.toText();
    case ArchiveValue::Type::Integer:
        return *value.toInteger();
    case ArchiveValue::Type::Real:
        return *value.toReal();
    case ArchiveValue::Type::Boolean:
        return *value.toBoolean();
    case ArchiveValue::Type::Point:
        return *value.toPoint();
    case ArchiveValue::Type::Size:
        return *value.toSize();
    case ArchiveValue::Type::List: {
        QVariantList list;
        for (const ArchiveValue& element : value.toList()) {
            const QVariant converted = variantOf(element);
            if (converted.isValid()) {
                list.append(converted);
            }
        }
        return list;
    }
    case ArchiveValue::Type::Dictionary: {
        QVariantMap map;
        const ArchiveValue::Dictionary dictionary = value.toDictionary();
        for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
            const QVariant converted = variantOf(it.value());
            if (converted.isValid()) {
                map.insert(it.key(), converted);
            }
        }
        return map;
    }
    default:
        return {};
    }
}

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
        if (auto edge = element.toObjectOf<LMGraphEdge>()) {
            edges.append(std::move(edge));
        }
    }
    return edges;
}

} // namespace

void LMGraphNode::encodeWithCoder(KeyedArchiver& coder) const
{
    if (hasName()) {
        coder.encodeText(QStringLiteral("name"), name_);
    }
    coder.encodeValue(QStringLiteral("attributes"), archiveValueOf(attributes_).value_or(ArchiveValue()));
    coder.encodeValue(QStringLiteral("incomingEdges"), edgeReferences(incomingEdges_));
    coder.encodeValue(QStringLiteral("outgoingEdges"), edgeReferences(outgoingEdges_));
}

bool LMGraphNode::initWithCoder(KeyedUnarchiver& coder)
{
    name_ = coder.decodeText(QStringLiteral("name")).value_or(QString());
    attributes_ = variantOf(coder.decodeValue(QStringLiteral("attributes"))).toMap();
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
