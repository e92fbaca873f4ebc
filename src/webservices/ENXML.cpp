/*
 * Turns libxml2 nodes into Qt values, and answers a null node with an empty result in each
 * function.
 */
#include "webservices/ENXML.h"

#include <libxml/tree.h>

namespace lumora {

// The pointers in the list still belong to the document and dangle once it is freed.
QList<xmlNode*> ENXML::elementChildren(const xmlNode* node)
{
    QList<xmlNode*> children;
    if (node == nullptr) {
        return children;
    }
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            children.append(child);
        }
    }
    return children;
}

QString ENXML::name(const xmlNode* node)
{
    if (node == nullptr || node->name == nullptr) {
        return {};
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(node->name));
}

QString ENXML::stringValue(const xmlNode* node)
{
    if (node == nullptr) {
        return {};
    }
    // xmlNodeGetContent() allocates a new string, so the text is converted first and the buffer
    // then released with xmlFree().
    xmlChar* content = xmlNodeGetContent(node);
    if (content == nullptr) {
        return QStringLiteral("");
    }
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

} // namespace lumora
