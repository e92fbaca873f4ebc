#pragma once

#include <QDateTime>
#include <QVariant>

#include <functional>

namespace lumora {

// Turns one decoded JSON value (a QVariantMap, QVariantList, string, number, bool or null) into
// a value of the type a caller asked for; an invalid QVariant stands for "none".
using QLTransformer = std::function<QVariant(const QVariant& decoded)>;

// The conversion a type makes of a decoded value: by default the type's own static
// forQuillet(value) (QLObject and its subclasses).
template <class Type>
struct QLQuillet {
    static QVariant forQuillet(const QVariant& value) { return Type::forQuillet(value); }
};

// Any value, as it was decoded.
template <>
struct QLQuillet<QVariant> {
    static QVariant forQuillet(const QVariant& value) { return value; }
};

// A date: a QDateTime as it is, an ISO 8601 text (with or without its zone), or a number of
// seconds since 1 January 1970 UTC; anything else is none.
template <>
struct QLQuillet<QDateTime> {
    static QVariant forQuillet(const QVariant& value);
};

} // namespace lumora
