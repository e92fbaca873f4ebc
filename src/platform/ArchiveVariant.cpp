/*
 * Converts between QVariant trees and ArchiveValue trees, with one recursive function for each
 * direction. Each switches on the type of its input, converts a plain value directly and calls
 * itself for the elements of a list or map. A value with no counterpart is reported as
 * std::nullopt one way and as an invalid QVariant the other, and the enclosing container skips it.
 * A round trip keeps the values but can widen their types.
 */
#include "platform/ArchiveVariant.h"

#include <QPointF>
#include <QSizeF>
#include <QStringList>

namespace lumora {

std::optional<ArchiveValue> archiveValueFromVariant(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Nullptr:
        return ArchiveValue();
    case QMetaType::QString:
        return ArchiveValue::text(value.toString());
    case QMetaType::Bool:
        return ArchiveValue::boolean(value.toBool());
    // These integer types are widened to 64 bits: an int 7 is stored as a qint64 and comes back as
    // a qlonglong 7.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ArchiveValue::integer(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return ArchiveValue::real(value.toDouble());
    case QMetaType::QPointF:
    case QMetaType::QPoint:
        return ArchiveValue::point(value.toPointF());
    case QMetaType::QSizeF:
    case QMetaType::QSize:
        return ArchiveValue::size(value.toSizeF());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        ArchiveValue::List list;
        for (const QVariant& element : value.toList()) {
            // A skipped element closes the gap, so positions can shift: if the second of three
            // elements cannot be archived, the third ends up at index 1.
            if (std::optional<ArchiveValue> archived = archiveValueFromVariant(element)) {
                list.append(*archived);
            }
        }
        return ArchiveValue::list(list);
    }
    case QMetaType::QVariantMap: {
        ArchiveValue::Dictionary dictionary;
        // toMap() returns a new map on each call; the named copy keeps both iterators on the same
        // one.
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (std::optional<ArchiveValue> archived = archiveValueFromVariant(it.value())) {
                dictionary.insert(it.key(), *archived);
            }
        }
        return ArchiveValue::dictionary(dictionary);
    }
    // An invalid QVariant ends here as well: it gives std::nullopt, not a null value.
    default:
        return std::nullopt;
    }
}

QVariant variantFromArchiveValue(const ArchiveValue& value)
{
    switch (value.type()) {
    case ArchiveValue::Type::Null:
        // A QVariant holding nullptr is valid, unlike a default-made one, so nulls pass the
        // isValid() checks below and keep their place in lists and maps.
        return QVariant::fromValue(nullptr);
    case ArchiveValue::Type::Text:
        // The switch has already settled the type, so this optional holds a value, as do those in
        // the cases below.
        return *value.toText();
    case ArchiveValue::Type::Integer:
        return *value.toInteger();
    case ArchiveValue::Type::Real:
        return *value.toReal();
    case ArchiveValue::Type::Boolean:
        return *value.toBoolean();
    case ArchiveValue::Type::Point:
        return *value.toPoint();
    case ArchiveValue::Type::Size:
        return *value.toSize();
    case ArchiveValue::Type::List: {
        QVariantList list;
        for (const ArchiveValue& element : value.toList()) {
            const QVariant converted = variantFromArchiveValue(element);
            if (converted.isValid()) {
                list.append(converted);
            }
        }
        return list;
    }
    case ArchiveValue::Type::Dictionary: {
        QVariantMap map;
        const ArchiveValue::Dictionary dictionary = value.toDictionary();
        for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it) {
            const QVariant converted = variantFromArchiveValue(it.value());
            if (converted.isValid()) {
                map.insert(it.key(), converted);
            }
        }
        return map;
    }
    default:
        return {};
    }
}

} // namespace lumora
