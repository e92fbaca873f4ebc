/*
 * Collects ENArtist records with the artist search's own node reader; XML that fails the base
 * parse ends the chain before any node is read.
 */
#include "webservices/echonest/ENAPISimilarArtistSearchRequest.h"

#include "webservices/echonest/ENAPIArtistSearchRequest.h"
#include "webservices/echonest/ENArtist.h"

namespace lumora {

bool ENAPISimilarArtistSearchRequest::parse()
{
    return ENAPIRequest::parse()
        && parseRecordsForXPath<ENArtist>(QStringLiteral("//artists/artist"), &ENAPIArtistSearchRequest::readArtist,
                                          QStringLiteral("artists"));
}

} // namespace lumora
