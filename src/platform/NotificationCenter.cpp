#include "platform/NotificationCenter.h"

#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace lumora {

struct NotificationCenter::Registration {
    std::uint64_t id = 0;
    QString name;
    const void* object = nullptr;
    Handler handler;
    // Cleared on removal so that a post already under way skips an observer removed by an
    // earlier handler of the same post.
    std::atomic<bool> active{true};
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationObserver NotificationCenter::addObserver(const QString& name, const void* object, Handler handler)
{
    auto registration = std::make_shared<Registration>();
    registration->name = name;
    registration->object = object;
    registration->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    registration->id = nextId_++;
    registrations_.push_back(registration);
    return NotificationObserver(this, registration->id);
}

void NotificationCenter::removeObserver(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [id](const auto& registration) { return registration->id == id; });
    if (it != registrations_.end()) {
        (*it)->active = false;
        registrations_.erase(it);
    }
}

void NotificationCenter::postNotification(const QString& name, const void* object, const QVariantMap& userInfo)
{
    postNotification(Notification{name, object, userInfo});
}

void NotificationCenter::postNotification(const Notification& notification)
{
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard lock(mutex_);
        for (const auto& registration : registrations_) {
            if ((registration->name.isEmpty() || registration->name == notification.name)
                && (registration->object == nullptr || registration->object == notification.object)) {
                matching.push_back(registration);
            }
        }
    }
    // Handlers run without the lock: they may post, add or remove observers. Posts come from
    // network callbacks and event handlers, which no exception may leave; one observer's
    // failure is logged and the others still hear the post.
    for (const auto& registration : matching) {
        if (!registration->active) {
            continue;
        }
        try {
            registration->handler(notification);
        } catch (const std::exception& error) {
            Log::line(QStringLiteral("An observer of %1 failed: %2").arg(notification.name, QString::fromUtf8(error.what())));
        } catch (...) {
            Log::line(QStringLiteral("An observer of %1 failed").arg(notification.name));
        }
    }
}

std::size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(mutex_);
    return registrations_.size();
}

} // namespace lumora
