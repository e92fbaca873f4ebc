/*
 * Parses a fixed-layout timestamp by hand, moving one shared position through the text. The number
 * and literal readers advance only on a match, so the order of the calls is the format itself. The
 * results are judged together, first for presence, then as a real calendar date and time, and last
 * for the zone, which decides between local time and a fixed offset.
 */
#include "foundation/strings/LMDateAdditions.h"

#include <optional>

namespace lumora {

namespace {

// Reads exactly `digits` ASCII digits at `position`, advancing it.
std::optional<int> readNumber(QStringView text, qsizetype& position, int digits)
{
    if (position + digits > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const char16_t unit = text[position + i].unicode();
        if (unit < u'0' || unit > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (unit - u'0');
    }
    // Moved only after all digits passed, so a failed read leaves the position where it was.
    position += digits;
    return value;
}

bool readLiteral(QStringView text, qsizetype& position, char16_t literal)
{
    if (position >= text.size() || text[position].unicode() != literal) {
        return false;
    }
    ++position;
    return true;
}

// The zone after the time, as seconds ahead of UTC: "Z", "+hhmm" or "+hh:mm".
std::optional<int> readZone(QStringView text, qsizetype& position)
{
    if (readLiteral(text, position, u'Z')) {
        return 0;
    }
    int sign = 0;
    if (readLiteral(text, position, u'+')) {
        sign = 1;
    } else if (readLiteral(text, position, u'-')) {
        sign = -1;
    } else {
        return std::nullopt;
    }
    const auto hours = readNumber(text, position, 2);
    // The result is ignored because the colon is optional: "+05:30" and "+0530" both give 5 * 3600
    // + 30 * 60 = 19800.
    readLiteral(text, position, u':');
    const auto minutes = readNumber(text, position, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    return sign * (*hours * 3600 + *minutes * 60);
}

} // namespace

QDateTime dateWithISO8601CombinedFormat(const QString& string)
{
    const QStringView text(string);
    qsizetype position = 0;
    const auto year = readNumber(text, position, 4);
    const bool dateSeparators = readLiteral(text, position, u'-');
    const auto month = readNumber(text, position, 2);
    const bool daySeparator = readLiteral(text, position, u'-');
    const auto day = readNumber(text, position, 2);
    const bool timeSeparator = readLiteral(text, position, u'T');
    const auto hour = readNumber(text, position, 2);
    const bool minuteSeparator = readLiteral(text, position, u':');
    const auto minute = readNumber(text, position, 2);
    const bool secondSeparator = readLiteral(text, position, u':');
    const auto second = readNumber(text, position, 2);
    // A failed read does not stop the ones after it, so all of them must be checked here before a
    // value is dereferenced.
    if (!year || !month || !day || !hour || !minute || !second || !dateSeparators || !daySeparator
        || !timeSeparator || !minuteSeparator || !secondSeparator) {
        return {};
    }
    // QDate is proleptic Gregorian, independent of the locale's calendar.
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    // Digits alone do not make a date: "2023-02-29" or an hour of 24 ends here.
    if (!date.isValid() || !time.isValid()) {
        return {};
    }

    if (position == text.size()) {
        return QDateTime(date, time, Qt::LocalTime);
    }
    const auto offset = readZone(text, position);
    // Text left after the zone rejects the whole string; fractional seconds already fail in
    // readZone, which expects Z, + or - straight after the seconds.
    if (!offset || position != text.size()) {
        return {};
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, *offset);
}

} // namespace lumora
