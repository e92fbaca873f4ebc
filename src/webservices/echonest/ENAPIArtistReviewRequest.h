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
    QString className() const override { return QStringLiteral("ENAPIArtistReviewRequest"); }

    static QVariant readReview(const LMXMLNode& node);
};

} // namespace lumora
