#pragma once

#include "platform/ArchiveValue.h"

#include <QVariant>

#include <optional>

namespace lumora {

// Plain values (texts, numbers, booleans, points, sizes, lists and maps of them) between the
// QVariant form the program keeps them in and a keyed archive's values.

// None for what an archive cannot hold (records, pictures, ...); inside lists and maps such
// values are left out. A null QVariant (JSON's null) is a null value.
std::optional<ArchiveValue> archiveValueFromVariant(const QVariant& value);
// A null value is a null QVariant; objects give an invalid QVariant and are left out of lists
// and maps.
QVariant variantFromArchiveValue(const ArchiveValue& value);

} // namespace lumora
