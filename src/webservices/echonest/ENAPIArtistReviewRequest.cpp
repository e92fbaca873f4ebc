#include "webservices/echonest/ENAPIArtistReviewRequest.h"

#include "foundation/strings/LMDateAdditions.h"
#include "webservices/api/LMXMLNode.h"

namespace lumora {

QVariant ENAPIArtistReviewRequest::readReview(const LMXMLNode& node)
{
    auto review = std::make_shared<ENReview>();
    for (const LMXMLNode& child : node.elementChildren()) {
        const QString name = child.name();
        // The service names the identifier and the picture "id" and "image_url", as in its
        // other replies.
        if (name == QLatin1String("id")) {
            review->setIdentifier(child.stringValue());
        } else if (name == QLatin1String("image_url")) {
            review->setImageURL(child.stringValue());
        } else if (name == QLatin1String("name")) {
            review->setName(child.stringValue());
        } else if (name == QLatin1String("release")) {
            review->setRelease(child.stringValue());
        } else if (name == QLatin1String("summary")) {
            review->setSummary(child.stringValue());
        } else if (name == QLatin1String("url")) {
            review->setUrl(child.stringValue());
        } else if (name == QLatin1String("date_reviewed")) {
            review->setDateReviewed(dateWithISO8601CombinedFormat(child.stringValue()));
        } else if (name == QLatin1String("date_found")) {
            review->setDateFound(dateWithISO8601CombinedFormat(child.stringValue()));
        }
    }
    return QVariant::fromValue(review);
}

bool ENAPIArtistReviewRequest::parse()
{
    return ENAPIRequest::parse() && parseRecordsForXPath<ENReview>(QStringLiteral("//reviews/review"), &readReview, QStringLiteral("reviews"));
}

} // namespace lumora
