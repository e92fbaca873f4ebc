/*
 * Reads a libxml2 tree through small node views that neither own nor free what they point to. A
 * view without a node answers with null strings, empty lists or another such view, so lookups can
 * be chained without checks in between. Text is copied into a QString on its way out, and buffers
 * that libxml2 allocates for a call are freed before it returns.
 */
#include "webservices/api/LMXMLNode.h"

#include <libxml/tree.h>

namespace lumora {

namespace {

QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

} // namespace

bool LMXMLNode::isElement() const
{
    return node_ && node_->type == XML_ELEMENT_NODE;
}

QString LMXMLNode::name() const
{
    return node_ ? fromXml(node_->name) : QString();
}

QString LMXMLNode::stringValue() const
{
    if (!node_) {
        return {};
    }
    // libxml2 returns a fresh buffer here that the caller must free, so it is converted before
    // xmlFree.
    xmlChar* content = xmlNodeGetContent(node_);
    const QString value = fromXml(content);
    xmlFree(content);
    return value;
}

QList<LMXMLNode> LMXMLNode::children() const
{
    QList<LMXMLNode> out;
    for (xmlNode* child = node_ ? node_->children : nullptr; child; child = child->next) {
        out.append(LMXMLNode(child));
    }
    return out;
}

QList<LMXMLNode> LMXMLNode::elementChildren() const
{
    QList<LMXMLNode> out;
    for (xmlNode* child = node_ ? node_->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            out.append(LMXMLNode(child));
        }
    }
    return out;
}

LMXMLNode LMXMLNode::firstChildNamed(const QString& name) const
{
    const QByteArray wanted = name.toUtf8();
    for (xmlNode* child = node_ ? node_->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && wanted == reinterpret_cast<const char*>(child->name)) {
            return LMXMLNode(child);
        }
    }
    return {};
}

QString LMXMLNode::attribute(const QString& name) const
{
    // Attributes exist on elements alone. A missing one gives a null string, one written as "" an
    // empty string that is not null.
    if (!isElement()) {
        return {};
    }
    xmlChar* value = xmlGetProp(node_, reinterpret_cast<const xmlChar*>(name.toUtf8().constData()));
    const QString out = fromXml(value);
    xmlFree(value);
    return out;
}

} // namespace lumora
