/*
 * Turns the review elements of a reply into ENReview records. The reader table ties each element
 * name to a setter, with a converter for the two dates, and parse() applies it to what the path
 * finds.
 */
#include "webservices/echonest/ENAPIArtistReviewRequest.h"

#include "foundation/strings/LMDateAdditions.h"
#include "webservices/api/LMXMLNode.h"
#include "webservices/api/LMXMLRecordReader.h"

namespace lumora {

QVariant ENAPIArtistReviewRequest::readReview(const LMXMLNode& node)
{
    // The service names the identifier and the picture "id" and "image_url", as in its other
    // replies.
    static const LMXMLRecordReader<ENReview> reader{
        {"id", &ENReview::setIdentifier},
        {"image_url", &ENReview::setImageURL},
        {"name", &ENReview::setName},
        {"release", &ENReview::setRelease},
        {"summary", &ENReview::setSummary},
        {"url", &ENReview::setUrl},
        {"date_reviewed", &ENReview::setDateReviewed, &dateWithISO8601CombinedFormat},
        {"date_found", &ENReview::setDateFound, &dateWithISO8601CombinedFormat},
    };
    // Each call fills a fresh record, so reviews share nothing but the static table.
    auto review = std::make_shared<ENReview>();
    reader.read(*review, node);
    return QVariant::fromValue(review);
}

bool ENAPIArtistReviewRequest::parse()
{
    // The records are looked for only after the base class's parse() has succeeded.
    return ENAPIRequest::parse() && parseRecordsForXPath<ENReview>(QStringLiteral("//reviews/review"), &readReview, QStringLiteral("reviews"));
}

} // namespace lumora
