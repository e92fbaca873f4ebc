#pragma once

#include "webservices/echonest/ENAPIRequest.h"

namespace lumora {

// artist/images: the URL texts of an artist's pictures under "images".
class ENAPIArtistImageRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENArtistImageSearchFinished"); }
};

} // namespace lumora
