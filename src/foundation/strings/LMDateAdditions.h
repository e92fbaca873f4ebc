#pragma once

#include <QDateTime>
#include <QString>

namespace lumora {

// Reads the combined date and time form the music-metadata service uses for article, review
// and video dates: "yyyy-MM-ddTHH:mm:ss" followed by a zone ("+0000", "-05:00" or "Z"), or
// without a zone, then read in the current time zone. The form is fixed by the service, so it
// is read with ASCII digits in the Gregorian calendar whatever the listener's locale. Anything
// else, a date without a time included, gives an invalid QDateTime.
QDateTime dateWithISO8601CombinedFormat(const QString& string);

} // namespace lumora
