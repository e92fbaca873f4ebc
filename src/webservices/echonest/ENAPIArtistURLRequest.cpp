/*
 * Gathers the children of one element into a map of names to texts.
 */
#include "webservices/echonest/ENAPIArtistURLRequest.h"

#include "webservices/api/LMXMLNode.h"

namespace lumora {

bool ENAPIArtistURLRequest::parse()
{
    if (!ENAPIRequest::parse()) {
        return false;
    }
    // Clearing the error first makes the check below tell of this lookup alone.
    setError(std::nullopt);
    const QList<LMXMLNode> nodes = nodesForXPath(QStringLiteral("/response/urls/urls"));
    if (error()) {
        return false;
    }
    QVariantMap urls;
    if (!nodes.isEmpty()) {
        // Only the first match is read, and a repeated child name keeps its last text.
        for (const LMXMLNode& child : nodes.first().elementChildren()) {
            urls.insert(child.name(), child.stringValue());
        }
    }
    setObject(urls, QStringLiteral("urls"));
    return true;
}

} // namespace lumora
