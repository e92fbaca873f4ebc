#pragma once

#include "platform/ReachabilityFlagSource.h"

#include <QString>

#include <memory>
#include <optional>

#include <netinet/in.h>

class QTimer;

namespace lumora {

// Posted on the default notification centre, with the reachability object as object, when
// the flags of a reachability object with a running notifier change.
inline constexpr const char* kNetworkReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

// Whether a host, an address or the internet can be reached, from the flags of the shared
// ReachabilityFlagSource (the kernel's routing table).
class LMNetworkReachability {
public:
    // 0 not reachable, 1 reachable, 2 reachable on a directly attached network.
    enum NetworkStatus : int { NotReachable = 0, Reachable = 1, ReachableDirectly = 2 };

    // nullptr when no target can be made (an empty host name, an address that is not IPv4).
    static std::unique_ptr<LMNetworkReachability> reachabilityWithHostName(const QString& hostName);
    static std::unique_ptr<LMNetworkReachability> reachabilityWithAddress(const sockaddr_in& address);
    // The zero address: whether there is a route to the internet.
    static std::unique_ptr<LMNetworkReachability> reachabilityForInternetConnection();
    // The link-local network 169.254.0.0, judged by the local rule.
    static std::unique_ptr<LMNetworkReachability> reachabilityForLocalWiFi();

    ~LMNetworkReachability();
    LMNetworkReachability(const LMNetworkReachability&) = delete;
    LMNetworkReachability& operator=(const LMNetworkReachability&) = delete;

    // Watches the flags from the calling thread's event loop (polling: the routing table
    // offers no change signal) and posts kNetworkReachabilityChangedNotification on each
    // change. False when the thread has no event loop. Stop it on the same thread.
    bool startNotifier();
    void stopNotifier();

    NetworkStatus currentReachabilityStatus() const;
    bool isNetworkReachable() const;
    bool connectionRequired() const;

    NetworkStatus localWiFiStatusForFlags(ReachabilityFlags flags) const;
    NetworkStatus networkStatusForFlags(ReachabilityFlags flags) const;

    bool isLocalWiFi() const { return localWiFiRef_; }
    const ReachabilityTarget& target() const { return *reachabilityRef_; }
    // How often a running notifier reads the flags; 2 s unless changed.
    void setNotifierInterval(int milliseconds);

private:
    explicit LMNetworkReachability(ReachabilityTarget target);
    std::optional<ReachabilityFlags> readFlags() const;
    void pollFlags();

    std::unique_ptr<ReachabilityTarget> reachabilityRef_;
    bool localWiFiRef_ = false;
    std::unique_ptr<QTimer> notifier_;
    std::optional<ReachabilityFlags> lastFlags_;
    int notifierInterval_ = 2000;
};

} // namespace lumora
