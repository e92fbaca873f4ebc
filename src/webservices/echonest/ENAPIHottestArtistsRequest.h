#pragma once

#include "webservices/echonest/ENAPIRequest.h"

namespace lumora {

// artist/top_hottt: the hottest artists (identifier and name) under "artists".
class ENAPIHottestArtistsRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENHottestArtistsFinished"); }
};

} // namespace lumora
