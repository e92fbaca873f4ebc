/*
 * Orders reviews by the date they were written or, where that date is not valid, by the date they
 * were found.
 */
#include "webservices/echonest/ENReview.h"

#include "webservices/echonest/ENArticle.h"

namespace lumora {

QDateTime ENReview::dateReviewedOrFound() const
{
    return dateReviewed_.isValid() ? dateReviewed_ : dateFound_;
}

std::weak_ordering ENReview::compareByDate(const ENReview& other) const
{
    if (this == &other) {
        return std::weak_ordering::equivalent;
    }
    return compareOptionalDates(dateReviewedOrFound(), other.dateReviewedOrFound());
}

} // namespace lumora
