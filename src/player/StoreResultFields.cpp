/*
 * Reads loosely typed JSON fields into strings, addresses and ints without ever failing loudly: an
 * unusable value comes back as a null string or the caller's fallback. Address checks build on the
 * plain text reading, so a number never passes as an address.
 */
#include "player/StoreResultFields.h"

#include <QJsonValue>
#include <QUrl>

#include <cmath>
#include <limits>

namespace lumora {

QString StoreResultFields::text(const QJsonObject& result, const QString& key)
{
    const QJsonValue value = result.value(key);
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        // Whole numbers (the store's ids) keep every digit.
        constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
        // toInteger hands back its default for a fraction, which makes the smallest qint64 the
        // mark for "not whole": 1.5 goes on to the double form below.
        const qint64 whole = value.toInteger(notWhole);
        if (whole != notWhole) {
            return QString::number(whole);
        }
        return QString::number(value.toDouble(), 'g', 17);
    }
    return {};
}

QString StoreResultFields::webAddress(const QJsonObject& result, const QString& key)
{
    const QString address = text(result, key);
    if (address.isEmpty()) {
        return {};
    }
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return {};
    }
    return address;
}

int StoreResultFields::integer(const QJsonObject& result, const QString& key, int fallback)
{
    const QJsonValue value = result.value(key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range is tested before the cast because converting a double beyond int is undefined;
        // 3000000000 gives the fallback.
        if (std::isfinite(number) && std::fabs(number) < 2147483647.0) {
            return static_cast<int>(number);
        }
        return fallback;
    }
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : fallback;
    }
    return fallback;
}

} // namespace lumora
