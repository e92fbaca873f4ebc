#pragma once

#include "webservices/echonest/ENAPIRequest.h"

namespace lumora {

// artist/urls: a map from the service's element names ("lastfm_url", ...) to their URL texts under "urls".
class ENAPIArtistURLRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENArtistURLRequestFinished"); }
};

} // namespace lumora
