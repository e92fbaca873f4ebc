/*
 * Declares the request for an artist's videos; parse() hands readVideo() to the record parser as
 * its reader.
 */
#pragma once

#include "webservices/echonest/ENAPIRequest.h"
#include "webservices/echonest/ENVideo.h"

namespace lumora {

// artist/video: ENVideo records under "videos".
class ENAPIArtistVideoRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENArtistVideoSearchFinished"); }

    // The result wraps a shared pointer to a new ENVideo.
    static QVariant readVideo(const LMXMLNode& node);
};

} // namespace lumora
