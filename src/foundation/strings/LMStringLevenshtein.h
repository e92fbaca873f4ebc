#pragma once

#include <QString>

#include <cstddef>

namespace lumora {

// The edit distance between the receiver and the string: insertions, deletions and
// substitutions of UTF-16 code units, each costing 1, compared exactly (case-sensitive).
std::size_t levenshteinDistanceFrom(const QString& receiver, const QString& string);

} // namespace lumora
