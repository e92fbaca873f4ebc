/*
 * Reads artists only after the base class has accepted the reply, using the artist search
 * request's readArtist for the nodes at //artists/artist.
 */
#include "webservices/ENAPISimilarArtistSearchRequest.h"

#include "webservices/ENAPIArtistSearchRequest.h"
#include "webservices/ENArtist.h"

namespace lumora {

bool ENAPISimilarArtistSearchRequest::parse()
{
    return ENAPIRequest::parse()
        && parseRecordsForXPath<ENArtist>(QStringLiteral("//artists/artist"), &ENAPIArtistSearchRequest::readArtist,
                                          QStringLiteral("artists"));
}

} // namespace lumora
