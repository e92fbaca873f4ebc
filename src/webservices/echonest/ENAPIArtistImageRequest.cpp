/*
 * Collects the text of the image URL elements and leaves it in the result as a string list.
 */
#include "webservices/echonest/ENAPIArtistImageRequest.h"

#include "webservices/api/LMXMLNode.h"

#include <QStringList>

namespace lumora {

bool ENAPIArtistImageRequest::parse()
{
    if (!ENAPIRequest::parse()
        || !parseNodesForXPath(QStringLiteral("//images/image/url"), [](const LMXMLNode& node) { return QVariant(node.stringValue()); },
                               QStringLiteral("images"))) {
        return false;
    }
    // Replaces the entry under the same key, so that it holds a QStringList.
    setObject(resultDict().value(QStringLiteral("images")).toStringList(), QStringLiteral("images"));
    return true;
}

} // namespace lumora
