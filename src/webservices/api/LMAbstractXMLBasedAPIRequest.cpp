/*
 * Parses the reply with libxml2 and picks values out of it with XPath. parse() has to succeed
 * first: it builds document_ and notes the default namespace, which nodesForXPath() registers for
 * each expression. The two storing methods run that search, pass the nodes to a callback and put
 * what it returns into the result dictionary. Nodes belong to document_, so they must not be used
 * after another parse() or after the request is gone.
 */
#include "webservices/api/LMAbstractXMLBasedAPIRequest.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace lumora {

namespace {

// The pointer lasts only as long as the byte array. A temporary passed within a call expression
// lives until that call has returned, which is what the uses below rely on.
const xmlChar* xml(const QByteArray& text)
{
    return reinterpret_cast<const xmlChar*>(text.constData());
}

// Code -1 means that libxml2 left no error record. Its messages usually end in a line break, which
// trimmed() removes.
LMError xmlError(const xmlError* error, const QString& fallback)
{
    if (!error || !error->message) {
        return LMError(LMError::XMLErrorDomain, error ? error->code : -1, fallback);
    }
    return LMError(LMError::XMLErrorDomain, error->code, QString::fromUtf8(error->message).trimmed());
}

struct XPathErrors {
    std::optional<LMError> first;
};

// libxml2 calls this during evaluation with the XPathErrors set as the context's userData. The
// first error is kept and later ones are ignored.
void collectXPathError(void* userData, xmlErrorPtr error)
{
    auto* errors = static_cast<XPathErrors*>(userData);
    if (!errors->first) {
        errors->first = xmlError(error, QStringLiteral("Invalid XPath expression"));
    }
}

} // namespace

// Defined here, where the libxml2 headers are included, so that the class header can do with a
// forward declaration of _xmlDoc.
void LMAbstractXMLBasedAPIRequest::DocumentDeleter::operator()(_xmlDoc* document) const
{
    xmlFreeDoc(document);
}

LMAbstractXMLBasedAPIRequest::~LMAbstractXMLBasedAPIRequest() = default;

bool LMAbstractXMLBasedAPIRequest::parse()
{
    // Results of an earlier parse are dropped first, so a failure below leaves no old document or
    // namespace to search.
    document_.reset();
    namespaceMappings_.clear();

    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        setError(LMError(LMError::XMLErrorDomain, -1, QStringLiteral("Out of memory")));
        return false;
    }
    // Replies come from outside: no network, no DTD loading, no entity substitution (the
    // options leave XML_PARSE_NOENT and XML_PARSE_DTDLOAD out), and errors are kept, not printed.
    const QByteArray& bytes = buffer();
    xmlDocPtr document = xmlCtxtReadMemory(context, bytes.constData(), static_cast<int>(bytes.size()), nullptr, "UTF-8",
                                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) {
        // The context owns its last error, so the message has to be copied out before the context
        // is freed.
        setError(xmlError(xmlCtxtGetLastError(context), QStringLiteral("The reply is not well-formed XML")));
        xmlFreeParserCtxt(context);
        return false;
    }
    xmlFreeParserCtxt(context);
    // The document is separate from the parser context and survives its release; from here
    // document_ frees it, on the early return below too.
    document_.reset(document);

    xmlNodePtr root = xmlDocGetRootElement(document);
    if (!root) {
        setError(LMError(LMError::XMLErrorDomain, -1, QStringLiteral("The reply has no root element")));
        return false;
    }
    // In XPath 1.0 a name without a prefix matches only elements in no namespace. With
    // xmlns="urn:x" on the root, //artist selects nothing and //ns:artist is needed. Only
    // declarations on the root are looked at.
    for (xmlNsPtr ns = root->nsDef; ns; ns = ns->next) {
        if (!ns->prefix || !*ns->prefix) {
            namespaceMappings_.insert(QStringLiteral("ns"), QString::fromUtf8(reinterpret_cast<const char*>(ns->href)));
            break;
        }
    }
    return true;
}

LMXMLNode LMAbstractXMLBasedAPIRequest::rootElement() const
{
    return LMXMLNode(document_ ? xmlDocGetRootElement(document_.get()) : nullptr);
}

QList<LMXMLNode> LMAbstractXMLBasedAPIRequest::nodesForXPath(const QString& xpath)
{
    const LMXMLNode root = rootElement();
    if (root.isNull()) {
        setError(LMError(LMError::XMLErrorDomain, -1, QStringLiteral("No document to search")));
        return {};
    }
    xmlXPathContextPtr context = xmlXPathNewContext(document_.get());
    if (!context) {
        setError(LMError(LMError::XMLErrorDomain, -1, QStringLiteral("Out of memory")));
        return {};
    }
    XPathErrors errors;
    // Relative expressions start from the root element: "artist" selects its direct children,
    // while "//artist" searches the whole document.
    context->node = root.raw();
    context->error = collectXPathError;
    context->userData = &errors;
    for (auto it = namespaceMappings_.cbegin(); it != namespaceMappings_.cend(); ++it) {
        xmlXPathRegisterNs(context, xml(it.key().toUtf8()), xml(it.value().toUtf8()));
    }

    QList<LMXMLNode> nodes;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(xml(xpath.toUtf8()), context);
    if (!result) {
        setError(errors.first ? *errors.first : LMError(LMError::XMLErrorDomain, -1, QStringLiteral("Invalid XPath expression")));
    } else {
        // An expression such as count(//artist) gives a number, not a node set. It counts as no
        // error and leaves the list empty.
        if (result->type == XPATH_NODESET && result->nodesetval) {
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                nodes.append(LMXMLNode(result->nodesetval->nodeTab[i]));
            }
        }
        // This frees the result and its node table; the elements listed there remain with the
        // document.
        xmlXPathFreeObject(result);
    }
    xmlXPathFreeContext(context);
    return nodes;
}

bool LMAbstractXMLBasedAPIRequest::parseFirstNodeForXPath(const QString& xpath, const NodeParser& withSelector,
                                                          const QString& andStoreForKey)
{
    // nodesForXPath() sets error() on failure but does not clear it on success, so an older error
    // would otherwise be taken for one of this search.
    setError(std::nullopt);
    const QList<LMXMLNode> nodes = nodesForXPath(xpath);
    if (error()) {
        return false;
    }
    // If the parser gives nothing for the first node, "A" for the second and "B" for the third,
    // "A" is stored and the third node is not parsed.
    for (const LMXMLNode& node : nodes) {
        const QVariant value = withSelector(node);
        if (value.isValid()) {
            setObject(value, andStoreForKey);
            return true;
        }
    }
    // error() is still empty here, which tells a search without a value from a failed expression.
    return false;
}

bool LMAbstractXMLBasedAPIRequest::parseNodesForXPath(const QString& xpath, const NodeParser& withSelector,
                                                      const QString& andStoreForKey)
{
    setError(std::nullopt);
    const QList<LMXMLNode> nodes = nodesForXPath(xpath);
    if (error()) {
        return false;
    }
    // Nodes without a value leave no gap: three nodes of which the first gives nothing make a list
    // of two, so list positions need not match node positions.
    QVariantList values;
    for (const LMXMLNode& node : nodes) {
        const QVariant value = withSelector(node);
        if (value.isValid()) {
            values.append(value);
        }
    }
    setObject(values, andStoreForKey);
    return true;
}

} // namespace lumora
