/*
 * Reads suggested artists into the result, then copies the list into suggestions_ for direct
 * access.
 */
#include "webservices/echonest/ENAPIArtistSuggestRequest.h"

#include "webservices/api/LMXMLNode.h"
#include "webservices/api/LMXMLRecordReader.h"

namespace lumora {

QVariant ENAPIArtistSuggestRequest::readArtistNameAndIdentifier(const LMXMLNode& node)
{
    static const LMXMLRecordReader<ENArtist> reader{
        {"id", &ENArtist::setIdentifier},
        {"name", &ENArtist::setName},
    };
    auto artist = std::make_shared<ENArtist>();
    reader.read(*artist, node);
    return QVariant::fromValue(artist);
}

bool ENAPIArtistSuggestRequest::parse()
{
    const bool parsed = ENAPIRequest::parse()
        && parseRecordsForXPath<ENArtist>(QStringLiteral("//artists/artist"), &readArtistNameAndIdentifier,
                                          QStringLiteral("artists"));
    // This runs after a failed parse too, so suggestions_ follows the result dictionary either
    // way; a missing entry converts to an empty list.
    suggestions_ = resultDict().value(QStringLiteral("artists")).value<ENArtistList>();
    return parsed;
}

} // namespace lumora
