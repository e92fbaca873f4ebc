#pragma once

#include "webservices/echonest/ENAPIRequest.h"
#include "webservices/echonest/ENArtist.h"

namespace lumora {

// artist/search: the artists of a name, with their scores and catalogue identifiers, under "artists".
class ENAPIArtistSearchRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENArtistSearchFinished"); }

    // An artist element with its scores and catalogue identifiers.
    static QVariant readArtist(const LMXMLNode& node);
};

} // namespace lumora
