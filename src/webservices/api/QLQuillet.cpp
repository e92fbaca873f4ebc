/*
 * Picks the reading of a decoded value by the type stored in the QVariant and returns an invalid
 * QVariant when no date comes of it.
 */
#include "webservices/api/QLQuillet.h"

#include <cmath>

namespace lumora {

QVariant QLQuillet<QDateTime>::forQuillet(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value;
    case QMetaType::QString: {
        const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        // The fraction survives: 1.5 seconds becomes 1500 milliseconds after the epoch.
        const double seconds = value.toDouble();
        // NaN and infinities have no integer form for llround() to return, so they end here as
        // none.
        if (!std::isfinite(seconds)) {
            return {};
        }
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
    }
    default:
        return {};
    }
}

} // namespace lumora
