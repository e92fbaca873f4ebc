#pragma once

#include "platform/Notification.h"
#include "platform/NotificationObserver.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lumora {

// Named notifications delivered synchronously on the posting thread. An observer names the
// notification it wants (empty: every name) and optionally the object it wants it from
// (nullptr: any object); objects are compared by identity.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    [[nodiscard]] NotificationObserver addObserver(const QString& name, const void* object, Handler handler);
    void postNotification(const QString& name, const void* object, const QVariantMap& userInfo = {});
    void postNotification(const Notification& notification);

    std::size_t observerCount() const;

private:
    friend class NotificationObserver;
    struct Registration;

    void removeObserver(std::uint64_t id);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
    std::uint64_t nextId_ = 1;
};

} // namespace lumora
