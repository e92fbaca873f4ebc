/*
 * Keeps indexes in a sorted vector without duplicates, which lets lookups use binary search.
 */
#include "graph/model/LMIndexSet.h"

#include <algorithm>

namespace lumora {

LMIndexSet::LMIndexSet(std::initializer_list<qsizetype> indexes)
{
    for (qsizetype index : indexes) {
        insert(index);
    }
}

LMIndexSet LMIndexSet::range(qsizetype first, qsizetype count)
{
    LMIndexSet set;
    if (count > 0) {
        set.indexes_.reserve(static_cast<std::size_t>(count));
        // Ascending pushes keep the order without a search: range(3, 2) gives {3, 4}.
        for (qsizetype i = 0; i < count; ++i) {
            set.indexes_.push_back(first + i);
        }
    }
    return set;
}

void LMIndexSet::insert(qsizetype index)
{
    const auto position = std::lower_bound(indexes_.begin(), indexes_.end(), index);
    // The position is the first element not below the index: 3 goes before the 4 in {1, 4}, while
    // 4 changes nothing.
    if (position == indexes_.end() || *position != index) {
        indexes_.insert(position, index);
    }
}

bool LMIndexSet::contains(qsizetype index) const
{
    return std::binary_search(indexes_.begin(), indexes_.end(), index);
}

} // namespace lumora
