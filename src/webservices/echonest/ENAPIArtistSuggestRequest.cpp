#include "webservices/echonest/ENAPIArtistSuggestRequest.h"

#include "webservices/api/LMXMLNode.h"

namespace lumora {

QVariant ENAPIArtistSuggestRequest::readArtistNameAndIdentifier(const LMXMLNode& node)
{
    auto artist = std::make_shared<ENArtist>();
    for (const LMXMLNode& child : node.elementChildren()) {
        if (child.name() == QLatin1String("id")) {
            artist->setIdentifier(child.stringValue());
        } else if (child.name() == QLatin1String("name")) {
            artist->setName(child.stringValue());
        }
    }
    return QVariant::fromValue(artist);
}

bool ENAPIArtistSuggestRequest::parse()
{
    const bool parsed = ENAPIRequest::parse()
        && parseRecordsForXPath<ENArtist>(QStringLiteral("//artists/artist"), &readArtistNameAndIdentifier,
                                          QStringLiteral("artists"));
    suggestions_ = resultDict().value(QStringLiteral("artists")).value<ENArtistList>();
    return parsed;
}

} // namespace lumora
