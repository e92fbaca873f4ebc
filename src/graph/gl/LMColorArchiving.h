#pragma once

#include "platform/ArchiveValue.h"

#include <QColor>

#include <optional>

namespace lumora {

// Colours in keyed archives: a list of four reals, red, green, blue and alpha from 0 to 1.
ArchiveValue archiveValueOfColor(const QColor& color);
// Nothing unless the value is such a list with every component within 0 to 1.
std::optional<QColor> colorOfArchiveValue(const ArchiveValue& value);

} // namespace lumora
