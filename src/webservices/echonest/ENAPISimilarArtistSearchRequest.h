#pragma once

#include "webservices/echonest/ENAPIRequest.h"

namespace lumora {

// artist/similar: the artists similar to one, read as the search reads them, under "artists".
class ENAPISimilarArtistSearchRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENSimilarArtistSearchFinished"); }
};

} // namespace lumora
