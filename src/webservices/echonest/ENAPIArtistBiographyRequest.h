/*
 * Declares the request for an artist's biographies; parse() hands readBiography() to the record
 * parser as its reader.
 */
#pragma once

#include "webservices/echonest/ENAPIRequest.h"
#include "webservices/echonest/ENBiography.h"

namespace lumora {

// artist/biographies: ENBiography records under "biographies".
class ENAPIArtistBiographyRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENArtistBiographySearchFinished"); }

    // The result wraps a shared pointer to a new ENBiography.
    static QVariant readBiography(const LMXMLNode& node);
};

} // namespace lumora
