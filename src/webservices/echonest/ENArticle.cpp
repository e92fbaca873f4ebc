/*
 * Orders articles by date: compareByDate picks one date per article, the posting date first, and
 * leaves absent dates to compareOptionalDates.
 */
#include "webservices/echonest/ENArticle.h"

namespace lumora {

std::weak_ordering compareOptionalDates(const QDateTime& left, const QDateTime& right)
{
    if (!left.isValid() || !right.isValid()) {
        // Here false sorts before true, so an absent left date against a present right one gives
        // less.
        return left.isValid() <=> right.isValid();
    }
    if (left < right) {
        return std::weak_ordering::less;
    }
    return right < left ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

QDateTime ENArticle::datePostedOrFound() const
{
    return datePosted_.isValid() ? datePosted_ : dateFound_;
}

std::weak_ordering ENArticle::compareByDate(const ENArticle& other) const
{
    if (this == &other) {
        return std::weak_ordering::equivalent;
    }
    return compareOptionalDates(datePostedOrFound(), other.datePostedOrFound());
}

} // namespace lumora
