#pragma once

#include "webservices/echonest/ENAPIRequest.h"
#include "webservices/echonest/ENArtistProfile.h"

namespace lumora {

// artist/profile: the artist's ENArtistProfile under "profile", always as a list: empty when the reply holds none, the first one when it holds several.
class ENAPIArtistProfileRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENArtistProfileRequestFinished"); }

    static QVariant readProfile(const LMXMLNode& node);
};

} // namespace lumora
