#pragma once

#include "webservices/api/LMAbstractAPIRequest.h"
#include "webservices/api/LMXMLNode.h"

#include <QMap>

#include <functional>

struct _xmlDoc;

namespace lumora {

// A request whose reply is an XML document. parse() builds the document; a subclass calls it,
// then picks nodes out with XPath and turns each into a stored value:
//
//     bool parse() override
//     {
//         return LMAbstractXMLBasedAPIRequest::parse()
//             && parseNodesForXPath("//ns:artist", [this](const LMXMLNode& n) { return artist(n); }, "artists");
//     }
//
// When the root element declares a default namespace, expressions name it with the prefix "ns".
// The reader never touches the network, loads no DTD and substitutes no entities.
class LMAbstractXMLBasedAPIRequest : public LMAbstractAPIRequest {
public:
    // Turns a node into a value; an invalid QVariant stands for "nothing".
    using NodeParser = std::function<QVariant(const LMXMLNode&)>;

    using LMAbstractAPIRequest::LMAbstractAPIRequest;
    ~LMAbstractXMLBasedAPIRequest() override;

    // Builds the document from buffer() (UTF-8); on an error keeps it in error() and answers false.
    bool parse() override;

    // The nodes the expression selects from the root element, in document order; an evaluation
    // error goes to error() and gives an empty list.
    QList<LMXMLNode> nodesForXPath(const QString& xpath);
    // Stores the first value the parser gives for the selected nodes; false when none gives one
    // or the expression fails.
    bool parseFirstNodeForXPath(const QString& xpath, const NodeParser& withSelector, const QString& andStoreForKey);
    // Stores the list of the values the parser gives (an empty list included); false only when
    // the expression fails.
    bool parseNodesForXPath(const QString& xpath, const NodeParser& withSelector, const QString& andStoreForKey);

    _xmlDoc* xmlDocument() const { return document_.get(); }
    LMXMLNode rootElement() const;
    // Empty, or the single mapping "ns" to the root element's default namespace.
    const QMap<QString, QString>& namespaceMappings() const { return namespaceMappings_; }

private:
    struct DocumentDeleter {
        void operator()(_xmlDoc* document) const;
    };

    std::unique_ptr<_xmlDoc, DocumentDeleter> document_;
    QMap<QString, QString> namespaceMappings_;
};

} // namespace lumora
