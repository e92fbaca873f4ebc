#pragma once

#include <QList>
#include <QString>

struct _xmlNode;

namespace lumora {

// A node of a parsed reply: a view that is valid while the request that parsed it lives.
class LMXMLNode {
public:
    LMXMLNode() = default;
    explicit LMXMLNode(_xmlNode* node)
        : node_(node)
    {
    }

    bool isNull() const { return node_ == nullptr; }
    bool isElement() const;
    // The local name ("text" for text nodes).
    QString name() const;
    // The text of the node and all its descendants.
    QString stringValue() const;
    // Every child, text nodes included, in document order.
    QList<LMXMLNode> children() const;
    // The element children only.
    QList<LMXMLNode> elementChildren() const;
    // The first element child of that local name, or a null node.
    LMXMLNode firstChildNamed(const QString& name) const;
    QString attribute(const QString& name) const;

    _xmlNode* raw() const { return node_; }

private:
    _xmlNode* node_ = nullptr;
};

} // namespace lumora
