/*
 * Holds a registration as a center and id pair that a move hands on and reset() gives back once, a
 * null center marking a handle with nothing to remove.
 */
#include "platform/NotificationObserver.h"

#include "platform/NotificationCenter.h"

#include <utility>

namespace lumora {

NotificationObserver::NotificationObserver(NotificationCenter* center, std::uint64_t id)
    : center_(center)
    , id_(id)
{
}

NotificationObserver::NotificationObserver(NotificationObserver&& other) noexcept
    : center_(std::exchange(other.center_, nullptr))
    , id_(std::exchange(other.id_, 0))
{
}

NotificationObserver& NotificationObserver::operator=(NotificationObserver&& other) noexcept
{
    if (this != &other) {
        // The old registration goes first; overwriting its id would leave its handler registered
        // with no handle.
        reset();
        center_ = std::exchange(other.center_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

NotificationObserver::~NotificationObserver()
{
    reset();
}

void NotificationObserver::reset()
{
    if (center_ != nullptr) {
        center_->removeObserver(id_);
        center_ = nullptr;
        id_ = 0;
    }
}

} // namespace lumora
