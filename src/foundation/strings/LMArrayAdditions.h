#pragma once

#include <QList>

#include <algorithm>
#include <numeric>
#include <vector>

namespace lumora {

// The objects ordered by ascending rank, the rank of the object at index i being ranks[i];
// objects of equal rank keep their order. A missing rank counts as 0.
template <typename T>
QList<T> sortedArrayUsingRankArray(const QList<T>& objects, const QList<double>& ranks)
{
    std::vector<qsizetype> order(std::size_t(objects.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    const auto rankOf = [&ranks](qsizetype index) { return index < ranks.size() ? ranks[index] : 0.0; };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return rankOf(a) < rankOf(b); });
    QList<T> sorted;
    sorted.reserve(objects.size());
    for (qsizetype index : order) {
        sorted.append(objects[index]);
    }
    return sorted;
}

} // namespace lumora
