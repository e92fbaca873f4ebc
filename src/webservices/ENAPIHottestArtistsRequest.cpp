/*
 * Lets the base class accept the reply first, then passes the nodes at //artists/artist to the
 * suggest request's reader, under the key "artists".
 */
#include "webservices/ENAPIHottestArtistsRequest.h"

#include "webservices/ENAPIArtistSuggestRequest.h"
#include "webservices/ENArtist.h"

namespace lumora {

bool ENAPIHottestArtistsRequest::parse()
{
    return ENAPIRequest::parse()
        && parseRecordsForXPath<ENArtist>(QStringLiteral("//artists/artist"), &ENAPIArtistSuggestRequest::readArtistNameAndIdentifier,
                                          QStringLiteral("artists"));
}

} // namespace lumora
