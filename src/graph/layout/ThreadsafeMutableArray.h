#pragma once

#include <QtGlobal>

#include <mutex>
#include <utility>
#include <vector>

namespace lumora {

// An ordered list whose every single operation runs under the list's own lock, so that a
// thread may take a snapshot (get) while another adds or removes an element. Operations made
// of several primitives (the caller's loops) take the lock once per primitive, not for the
// whole; callers that need a consistent walk take a snapshot, or use withLock().
//
// Lock order in the application: the graph view's lock before this list's lock, never the
// other way round.
//
// T is meant to be a pointer-like type: an index outside the list answers a default T (none).
template <typename T>
class ThreadsafeMutableArray {
public:
    ThreadsafeMutableArray() = default;
    explicit ThreadsafeMutableArray(qsizetype capacity) { items_.reserve(std::size_t(std::max<qsizetype>(capacity, 0))); }
    ThreadsafeMutableArray(const ThreadsafeMutableArray&) = delete;
    ThreadsafeMutableArray& operator=(const ThreadsafeMutableArray&) = delete;

    qsizetype count() const
    {
        std::lock_guard lock(mutex_);
        return qsizetype(items_.size());
    }

    T objectAtIndex(qsizetype index) const
    {
        std::lock_guard lock(mutex_);
        return index >= 0 && index < qsizetype(items_.size()) ? items_[std::size_t(index)] : T{};
    }

    // An index past the end appends; a negative one is ignored.
    void insertObject(T object, qsizetype index)
    {
        std::lock_guard lock(mutex_);
        if (index < 0) {
            return;
        }
        const auto position = std::min<std::size_t>(std::size_t(index), items_.size());
        items_.insert(items_.begin() + qptrdiff(position), std::move(object));
    }

    void removeObjectAtIndex(qsizetype index)
    {
        std::lock_guard lock(mutex_);
        if (index >= 0 && index < qsizetype(items_.size())) {
            items_.erase(items_.begin() + index);
        }
    }

    void addObject(T object)
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(object));
    }

    void removeLastObject()
    {
        std::lock_guard lock(mutex_);
        if (!items_.empty()) {
            items_.pop_back();
        }
    }

    void replaceObjectAtIndex(qsizetype index, T object)
    {
        std::lock_guard lock(mutex_);
        if (index >= 0 && index < qsizetype(items_.size())) {
            items_[std::size_t(index)] = std::move(object);
        }
    }

    // A snapshot that later changes do not touch.
    std::vector<T> get() const
    {
        std::lock_guard lock(mutex_);
        return items_;
    }
    std::vector<T> copy() const { return get(); }

    // The inner list, as a snapshot, and its replacement.
    std::vector<T> ar() const { return get(); }
    void setAr(std::vector<T> items)
    {
        std::lock_guard lock(mutex_);
        items_ = std::move(items);
    }

    // Runs `visit` with the inner list under the lock, for a walk that must neither copy the
    // list nor see it change half-way (the layout's step). `visit` must not call back into
    // this list.
    template <typename Visitor>
    decltype(auto) withLock(Visitor&& visit) const
    {
        std::lock_guard lock(mutex_);
        return std::forward<Visitor>(visit)(std::as_const(items_));
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> items_;
};

} // namespace lumora
