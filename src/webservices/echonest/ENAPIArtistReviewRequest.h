/*
 * Declares the request for an artist's reviews; parse() hands readReview() to the record parser as
 * its reader.
 */
#pragma once

#include "webservices/echonest/ENAPIRequest.h"
#include "webservices/echonest/ENReview.h"

namespace lumora {

// artist/reviews: ENReview records under "reviews".
class ENAPIArtistReviewRequest : public ENAPIRequest {
public:
    using ENAPIRequest::ENAPIRequest;

    bool parse() override;
    QString notificationName() const override { return QStringLiteral("ENArtistReviewSearchFinished"); }

    // The result wraps a shared pointer to a new ENReview.
    static QVariant readReview(const LMXMLNode& node);
};

} // namespace lumora
