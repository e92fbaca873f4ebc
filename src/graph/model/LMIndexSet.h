#pragma once

#include <QtGlobal>

#include <initializer_list>
#include <vector>

namespace lumora {

// An ordered set of list indexes, as carried by a list-change notice. Indexes are kept sorted
// and unique, so iteration runs from the lowest index to the highest.
class LMIndexSet {
public:
    LMIndexSet() = default;
    LMIndexSet(std::initializer_list<qsizetype> indexes);

    // The indexes first, first + 1, ..., first + count - 1.
    static LMIndexSet range(qsizetype first, qsizetype count);

    void insert(qsizetype index);
    bool contains(qsizetype index) const;
    qsizetype count() const { return static_cast<qsizetype>(indexes_.size()); }
    bool isEmpty() const { return indexes_.empty(); }
    qsizetype first() const { return indexes_.front(); }
    qsizetype last() const { return indexes_.back(); }

    const std::vector<qsizetype>& indexes() const { return indexes_; }
    auto begin() const { return indexes_.begin(); }
    auto end() const { return indexes_.end(); }
    auto rbegin() const { return indexes_.rbegin(); }
    auto rend() const { return indexes_.rend(); }

    friend bool operator==(const LMIndexSet&, const LMIndexSet&) = default;

private:
    std::vector<qsizetype> indexes_;
};

} // namespace lumora
