/*
 * Builds, reads and compares values that live in one variant. The static makers pick an
 * alternative and pass it to the private constructor; type() then reads the variant's index, and
 * the readers fetch that alternative back or answer nothing. Lists and dictionaries are moved
 * behind shared pointers to const data, so copies of a value share them. Equality follows the same
 * split: containers compare by content, objects by pointer.
 */
#include "platform/ArchiveValue.h"

#include "platform/KeyedArchiving.h"

namespace lumora {

ArchiveValue ArchiveValue::text(const QString& value)
{
    return ArchiveValue(Storage(std::in_place_type<QString>, value));
}

ArchiveValue ArchiveValue::integer(qint64 value)
{
    // Naming the alternative leaves nothing to overload resolution, which matters among qint64,
    // double and bool: integer(1) holds a qint64 and boolean(true) a bool, whatever conversions
    // exist between them.
    return ArchiveValue(Storage(std::in_place_type<qint64>, value));
}

ArchiveValue ArchiveValue::real(double value)
{
    return ArchiveValue(Storage(std::in_place_type<double>, value));
}

ArchiveValue ArchiveValue::boolean(bool value)
{
    return ArchiveValue(Storage(std::in_place_type<bool>, value));
}

ArchiveValue ArchiveValue::point(const QPointF& value)
{
    return ArchiveValue(Storage(std::in_place_type<QPointF>, value));
}

ArchiveValue ArchiveValue::size(const QSizeF& value)
{
    return ArchiveValue(Storage(std::in_place_type<QSizeF>, value));
}

ArchiveValue ArchiveValue::list(List values)
{
    return ArchiveValue(Storage(std::in_place_type<SharedList>, std::make_shared<const List>(std::move(values))));
}

ArchiveValue ArchiveValue::dictionary(Dictionary values)
{
    return ArchiveValue(
        Storage(std::in_place_type<SharedDictionary>, std::make_shared<const Dictionary>(std::move(values))));
}

ArchiveValue ArchiveValue::object(Object value)
{
    // Without this check a null pointer would be stored as an Object alternative, and isNull()
    // would answer false for it.
    if (!value) {
        return {};
    }
    return ArchiveValue(Storage(std::in_place_type<Object>, std::move(value)));
}

ArchiveValue ArchiveValue::conditionalObject(Object value)
{
    if (!value) {
        return {};
    }
    return ArchiveValue(Storage(std::in_place_type<Conditional>, Conditional{std::move(value)}));
}

ArchiveValue::Type ArchiveValue::type() const
{
    // The type is the variant's index: the two lists must stay in the same order.
    static_assert(std::is_same_v<std::variant_alternative_t<std::size_t(Type::Text), Storage>, QString>);
    static_assert(std::is_same_v<std::variant_alternative_t<std::size_t(Type::Size), Storage>, QSizeF>);
    static_assert(std::is_same_v<std::variant_alternative_t<std::size_t(Type::ConditionalObject), Storage>, Conditional>);
    // With Text pinned at index 1, Size at 6 and ConditionalObject at 10, the variant must have 11
    // alternatives; one added to Storage alone stops the build here.
    static_assert(std::variant_size_v<Storage> == std::size_t(Type::ConditionalObject) + 1);
    return static_cast<Type>(storage_.index());
}

std::optional<QString> ArchiveValue::toText() const
{
    if (const QString* value = std::get_if<QString>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<qint64> ArchiveValue::toInteger() const
{
    if (const qint64* value = std::get_if<qint64>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<double> ArchiveValue::toReal() const
{
    if (const double* value = std::get_if<double>(&storage_)) {
        return *value;
    }
    // An integer 3 reads as 3.0. Beyond 2^53 a double cannot hold every integer, so
    // 9007199254740993 reads as 9007199254740992.
    if (const qint64* value = std::get_if<qint64>(&storage_)) {
        return static_cast<double>(*value);
    }
    return std::nullopt;
}

std::optional<bool> ArchiveValue::toBoolean() const
{
    if (const bool* value = std::get_if<bool>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<QPointF> ArchiveValue::toPoint() const
{
    if (const QPointF* value = std::get_if<QPointF>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<QSizeF> ArchiveValue::toSize() const
{
    if (const QSizeF* value = std::get_if<QSizeF>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

ArchiveValue::List ArchiveValue::toList() const
{
    if (const SharedList* value = std::get_if<SharedList>(&storage_)) {
        // The copied QList shares its elements until one side is changed, so the caller may edit
        // the result without touching this value.
        return **value;
    }
    return {};
}

ArchiveValue::Dictionary ArchiveValue::toDictionary() const
{
    if (const SharedDictionary* value = std::get_if<SharedDictionary>(&storage_)) {
        return **value;
    }
    return {};
}

ArchiveValue::Object ArchiveValue::toObject() const
{
    if (const Object* value = std::get_if<Object>(&storage_)) {
        return *value;
    }
    // Conditional objects are answered too; a caller that must tell the two kinds apart asks
    // type().
    if (const Conditional* value = std::get_if<Conditional>(&storage_)) {
        return value->object;
    }
    return nullptr;
}

bool operator==(const ArchiveValue& a, const ArchiveValue& b)
{
    // Past this check both sides hold the same alternative, so the std::get_if calls on b below
    // cannot return null. It also makes integer(1) differ from real(1.0), although toReal() gives
    // 1.0 for both.
    if (a.storage_.index() != b.storage_.index()) {
        return false;
    }
    if (const auto* list = std::get_if<ArchiveValue::SharedList>(&a.storage_)) {
        // The variant's own comparison would compare the two shared pointers, and lists built
        // separately from equal elements would differ. Nested elements are compared by this same
        // operator.
        return **list == **std::get_if<ArchiveValue::SharedList>(&b.storage_);
    }
    if (const auto* dictionary = std::get_if<ArchiveValue::SharedDictionary>(&a.storage_)) {
        return **dictionary == **std::get_if<ArchiveValue::SharedDictionary>(&b.storage_);
    }
    return a.storage_ == b.storage_;
}

} // namespace lumora
