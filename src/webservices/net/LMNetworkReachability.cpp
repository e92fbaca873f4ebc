/*
 * Reports whether a host, an address or the network can be reached, from flags that
 * ReachabilityFlagSource supplies. A factory builds an object for one target; each status query
 * asks for the flags again and reduces them to a NetworkStatus. After startNotifier() a timer
 * polls the flags, and a change from lastFlags_ goes through reachabilityCallback to the
 * NotificationCenter. The notification carries the object, not the flags, so observers ask it for
 * its status.
 */
#include "webservices/net/LMNetworkReachability.h"

#include "platform/NotificationCenter.h"

#include <QAbstractEventDispatcher>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <unordered_set>

#include <arpa/inet.h>

namespace lumora {

namespace {

// The live objects, so that the change callback can tell whether its context is one.
struct LiveObjects {
    std::mutex mutex;
    std::unordered_set<const void*> objects;
};

LiveObjects& liveObjects()
{
    static LiveObjects live;
    return live;
}

// The lock is released on return, before the notification is posted, so an observer that creates
// another reachability object does not block on this mutex.
bool isLiveReachability(const void* info)
{
    auto& live = liveObjects();
    std::lock_guard lock(live.mutex);
    return live.objects.count(info) != 0;
}

void reachabilityCallback(const ReachabilityTarget* target, ReachabilityFlags flags, void* info)
{
    Q_UNUSED(target);
    Q_UNUSED(flags);
    if (info == nullptr) {
        Q_ASSERT_X(false, "reachabilityCallback", "info was NULL in ReachabilityCallback");
        return;
    }
    // The pointer is only compared with the set, not followed, until it is known to be a live
    // object.
    if (!isLiveReachability(info)) {
        Q_ASSERT_X(false, "reachabilityCallback", "info was wrong class in ReachabilityCallback");
        return;
    }
    auto* reachability = static_cast<LMNetworkReachability*>(info);
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(kNetworkReachabilityChangedNotification),
                                                         reachability);
}

} // namespace

LMNetworkReachability::LMNetworkReachability(ReachabilityTarget target)
    : reachabilityRef_(std::make_unique<ReachabilityTarget>(std::move(target)))
{
    auto& live = liveObjects();
    std::lock_guard lock(live.mutex);
    live.objects.insert(this);
}

LMNetworkReachability::~LMNetworkReachability()
{
    // The timer goes first, so no poll can hand the callback an object that has already left the
    // set.
    stopNotifier();
    auto& live = liveObjects();
    std::lock_guard lock(live.mutex);
    live.objects.erase(this);
}

std::unique_ptr<LMNetworkReachability> LMNetworkReachability::reachabilityWithHostName(const QString& hostName)
{
    if (hostName.trimmed().isEmpty()) {
        return nullptr;
    }
    return std::unique_ptr<LMNetworkReachability>(new LMNetworkReachability(ReachabilityTarget{hostName, {}}));
}

std::unique_ptr<LMNetworkReachability> LMNetworkReachability::reachabilityWithAddress(const sockaddr_in& address)
{
    if (address.sin_family != AF_INET) {
        return nullptr;
    }
    const QHostAddress hostAddress(ntohl(address.sin_addr.s_addr));
    return std::unique_ptr<LMNetworkReachability>(new LMNetworkReachability(ReachabilityTarget{{}, hostAddress}));
}

std::unique_ptr<LMNetworkReachability> LMNetworkReachability::reachabilityForInternetConnection()
{
    sockaddr_in zeroAddress{};
    zeroAddress.sin_family = AF_INET;
    return reachabilityWithAddress(zeroAddress);
}

std::unique_ptr<LMNetworkReachability> LMNetworkReachability::reachabilityForLocalWiFi()
{
    sockaddr_in linkLocal{};
    linkLocal.sin_family = AF_INET;
    linkLocal.sin_addr.s_addr = htonl(0xA9FE0000); // 169.254.0.0
    auto reachability = reachabilityWithAddress(linkLocal);
    if (reachability) {
        // Switches currentReachabilityStatus() to localWiFiStatusForFlags(), which accepts a
        // direct connection only.
        reachability->localWiFiRef_ = true;
    }
    return reachability;
}

bool LMNetworkReachability::startNotifier()
{
    // A QTimer fires only in a thread with an event dispatcher. On this failure a notifier that is
    // already running is left as it was.
    if (QAbstractEventDispatcher::instance(QThread::currentThread()) == nullptr) {
        return false;
    }
    stopNotifier();
    // The starting state is the baseline and is not announced; only later changes are.
    lastFlags_ = readFlags();
    notifier_ = std::make_unique<QTimer>();
    notifier_->setInterval(notifierInterval_);
    QObject::connect(notifier_.get(), &QTimer::timeout, notifier_.get(), [this] { pollFlags(); });
    notifier_->start();
    return true;
}

void LMNetworkReachability::stopNotifier()
{
    notifier_.reset();
}

void LMNetworkReachability::setNotifierInterval(int milliseconds)
{
    // Kept for the next startNotifier() as well as applied to a running timer.
    notifierInterval_ = milliseconds;
    if (notifier_) {
        notifier_->setInterval(milliseconds);
    }
}

void LMNetworkReachability::pollFlags()
{
    const auto flags = readFlags();
    // The optionals are compared whole, so going from flags of 0 to no answer counts as a change
    // too, although both reach the callback as 0.
    if (flags == lastFlags_) {
        return;
    }
    lastFlags_ = flags;
    reachabilityCallback(reachabilityRef_.get(), flags.value_or(0), this);
}

std::optional<ReachabilityFlags> LMNetworkReachability::readFlags() const
{
    return ReachabilityFlagSource::shared().flagsFor(*reachabilityRef_);
}

LMNetworkReachability::NetworkStatus LMNetworkReachability::localWiFiStatusForFlags(ReachabilityFlags flags) const
{
    const ReachabilityFlags both = ReachabilityFlagReachable | ReachabilityFlagIsDirect;
    return (flags & both) == both ? Reachable : NotReachable;
}

LMNetworkReachability::NetworkStatus LMNetworkReachability::networkStatusForFlags(ReachabilityFlags flags) const
{
    if ((flags & ReachabilityFlagReachable) == 0) {
        return NotReachable;
    }
    if ((flags & ReachabilityFlagIsDirect) != 0) {
        return ReachableDirectly;
    }
    // A connection that comes up by itself counts as reachable unless the user must step in.
    // Reachable with ConnectionRequired and ConnectionOnDemand gives Reachable; add
    // InterventionRequired and the last line gives NotReachable.
    if ((flags & (ReachabilityFlagConnectionOnTraffic | ReachabilityFlagConnectionOnDemand)) != 0
        && (flags & ReachabilityFlagInterventionRequired) == 0) {
        return Reachable;
    }
    return (flags & ReachabilityFlagConnectionRequired) == 0 ? Reachable : NotReachable;
}

LMNetworkReachability::NetworkStatus LMNetworkReachability::currentReachabilityStatus() const
{
    Q_ASSERT_X(reachabilityRef_ != nullptr, "currentReachabilityStatus", "currentNetworkStatus called with NULL reachabilityRef");
    const auto flags = readFlags();
    // No answer from the flag source is treated as unreachable.
    if (!flags) {
        return NotReachable;
    }
    // With Reachable and IsDirect both set, the local Wi-Fi object answers Reachable and any other
    // ReachableDirectly.
    return localWiFiRef_ ? localWiFiStatusForFlags(*flags) : networkStatusForFlags(*flags);
}

bool LMNetworkReachability::isNetworkReachable() const
{
    return currentReachabilityStatus() != NotReachable;
}

bool LMNetworkReachability::connectionRequired() const
{
    Q_ASSERT_X(reachabilityRef_ != nullptr, "connectionRequired", "connectionRequired called with NULL reachabilityRef");
    const auto flags = readFlags();
    // Also false when the flags could not be read, so false alone does not mean that the network
    // is up.
    return flags && (*flags & ReachabilityFlagConnectionRequired) != 0;
}

} // namespace lumora
