#pragma once

#include <cstdint>

namespace lumora {

class NotificationCenter;

// Owns one registration with a NotificationCenter and removes it when destroyed, so an
// observer that keeps its handles as members can never be called after its teardown. Removal
// does not wait for a handler already running on another thread: drop a handle on the thread
// that posts to it.
class NotificationObserver {
public:
    NotificationObserver() = default;
    NotificationObserver(NotificationCenter* center, std::uint64_t id);
    NotificationObserver(const NotificationObserver&) = delete;
    NotificationObserver& operator=(const NotificationObserver&) = delete;
    NotificationObserver(NotificationObserver&& other) noexcept;
    NotificationObserver& operator=(NotificationObserver&& other) noexcept;
    ~NotificationObserver();

    void reset();
    bool isActive() const { return center_ != nullptr; }

private:
    NotificationCenter* center_ = nullptr;
    std::uint64_t id_ = 0;
};

} // namespace lumora
