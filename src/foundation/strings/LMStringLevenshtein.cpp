/*
 * Computes the edit distance row by row, keeping only the previous and the current row of the
 * usual table.
 */
#include "foundation/strings/LMStringLevenshtein.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lumora {

std::size_t levenshteinDistanceFrom(const QString& receiver, const QString& string)
{
    // The rows run over the shorter string, so memory stays at two rows of its length.
    if (receiver.size() > string.size()) {
        // The distance is symmetric, and the swapped call cannot swap again.
        return levenshteinDistanceFrom(string, receiver);
    }
    const QStringView shorter(receiver);
    const QStringView longer(string);
    const auto n = static_cast<std::size_t>(shorter.size());

    std::vector<std::size_t> previous(n + 1);
    std::vector<std::size_t> current(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        previous[i] = i;
    }
    for (qsizetype j = 0; j < longer.size(); ++j) {
        current[0] = static_cast<std::size_t>(j) + 1;
        for (std::size_t i = 0; i < n; ++i) {
            if (shorter[static_cast<qsizetype>(i)] == longer[j]) {
                current[i + 1] = previous[i];
            } else {
                // The three neighbours stand for a substitution, dropping a unit of the longer
                // string and dropping one of the shorter.
                current[i + 1] = 1 + std::min({previous[i], previous[i + 1], current[i]});
            }
        }
        std::swap(previous, current);
    }
    // The swap has put the last finished row in previous; for "cat" and "cart" its last entry is
    // 1.
    return previous[n];
}

} // namespace lumora
