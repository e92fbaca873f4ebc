/*
 * Orders videos by the date they were found; a video is equivalent to itself without a date
 * comparison.
 */
#include "webservices/echonest/ENVideo.h"

#include "webservices/echonest/ENArticle.h"

namespace lumora {

std::weak_ordering ENVideo::compareByDate(const ENVideo& other) const
{
    if (this == &other) {
        return std::weak_ordering::equivalent;
    }
    return compareOptionalDates(dateFound_, other.dateFound_);
}

} // namespace lumora
