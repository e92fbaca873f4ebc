/*
 * Turns the reply's artist nodes into a typed ENArtist list with the suggest request's node
 * reader, once the base parse has accepted the XML.
 */
#include "webservices/echonest/ENAPIHottestArtistsRequest.h"

#include "webservices/echonest/ENAPIArtistSuggestRequest.h"
#include "webservices/echonest/ENArtist.h"

namespace lumora {

bool ENAPIHottestArtistsRequest::parse()
{
    return ENAPIRequest::parse()
        && parseRecordsForXPath<ENArtist>(QStringLiteral("//artists/artist"), &ENAPIArtistSuggestRequest::readArtistNameAndIdentifier,
                                          QStringLiteral("artists"));
}

} // namespace lumora
