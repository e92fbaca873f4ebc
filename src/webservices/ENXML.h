#pragma once

#include <QList>
#include <QString>

struct _xmlNode;

namespace lumora {

// The few reads the reply readers make of libxml2 nodes. Fields come only from element
// children: whitespace between the elements of a pretty-printed reply is a text node, and a
// reader that took every child would let it stand for a field.
class ENXML {
public:
    ENXML() = delete;

    static QList<_xmlNode*> elementChildren(const _xmlNode* node);
    // The node's name (its local name for an element); empty for no node.
    static QString name(const _xmlNode* node);
    // The node's string value: the concatenated text of all its descendants.
    static QString stringValue(const _xmlNode* node);
};

} // namespace lumora
