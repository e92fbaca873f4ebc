#pragma once

#include "platform/ReachabilityFlagSource.h"

namespace lumora {

// Reachability flags from the kernel's routing tables (/proc/net/route, /proc/net/ipv6_route)
// and the interfaces' flags (/sys/class/net/<name>/flags):
//  - the zero address (the internet) is reachable over a default route on an up interface
//    other than loopback, IPv4 or IPv6;
//  - any other address over the most specific route that covers it;
//  - the target is directly attached when that route has no gateway; loopback always is.
// A host name that is not an address literal is taken as the internet: answering for it
// exactly would mean a name lookup, which may itself go out to the network.
class RoutingTableFlagSource : public ReachabilityFlagSource {
public:
    explicit RoutingTableFlagSource(QString procNetDirectory = QStringLiteral("/proc/net"),
                                    QString sysClassNetDirectory = QStringLiteral("/sys/class/net"));

    std::optional<ReachabilityFlags> flagsFor(const ReachabilityTarget& target) const override;

private:
    QString procNet_;
    QString sysClassNet_;
};

} // namespace lumora
