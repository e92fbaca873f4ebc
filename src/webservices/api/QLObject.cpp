/*
 * Keeps a decoded JSON object as a map of attributes, with its "compact" flag cached beside it.
 * Construction from a dictionary and unarchiving both go through assign(), which keeps the flag in
 * step with the map.
 */
#include "webservices/api/QLObject.h"

#include "platform/ArchiveVariant.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

QLObject::QLObject() = default;

QLObject::QLObject(QVariantMap dictionary)
{
    assign(std::move(dictionary));
}

QLObject::~QLObject() = default;

void QLObject::assign(QVariantMap dictionary)
{
    attributes_ = std::move(dictionary);
    const QVariant compact = attributes_.value(QStringLiteral("compact"));
    // Only a real boolean counts: true sets the flag, while 1 or "true" leaves it off.
    compact_ = compact.metaType().id() == QMetaType::Bool && compact.toBool();
}

QVariant QLObject::objectForKey(const QString& key) const
{
    return attributes_.value(key);
}

QVariantList QLObject::arrayByMappingArray(const QVariantList& array, const QLTransformer& block)
{
    QVariantList mapped;
    mapped.reserve(array.size());
    for (const QVariant& element : array) {
        QVariant result = block(element);
        if (result.isValid()) {
            mapped.append(std::move(result));
        }
    }
    return mapped;
}

QLObjectPtr QLObject::fromVariant(const QVariant& value)
{
    // The stored type must match exactly; a shared pointer stored under a subclass's type gives
    // null.
    if (value.metaType() != QMetaType::fromType<QLObjectPtr>()) {
        return nullptr;
    }
    return value.value<QLObjectPtr>();
}

void QLObject::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeValue(QStringLiteral("attributes"), archiveValueFromVariant(attributes_).value_or(ArchiveValue()));
}

bool QLObject::initWithCoder(KeyedUnarchiver& coder)
{
    // A decoded value that is not a map becomes an empty one, and the call still reports success.
    assign(variantFromArchiveValue(coder.decodeValue(QStringLiteral("attributes"))).toMap());
    return true;
}

} // namespace lumora
