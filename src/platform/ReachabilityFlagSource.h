#pragma once

#include "platform/ReachabilityTarget.h"

#include <cstdint>
#include <optional>

namespace lumora {

// Reachability flags, bit for bit as the network-reachability rules expect them.
using ReachabilityFlags = std::uint32_t;
inline constexpr ReachabilityFlags ReachabilityFlagReachable = 0x2;
inline constexpr ReachabilityFlags ReachabilityFlagConnectionRequired = 0x4;
inline constexpr ReachabilityFlags ReachabilityFlagConnectionOnTraffic = 0x8;
inline constexpr ReachabilityFlags ReachabilityFlagInterventionRequired = 0x10;
inline constexpr ReachabilityFlags ReachabilityFlagConnectionOnDemand = 0x20;
inline constexpr ReachabilityFlags ReachabilityFlagIsDirect = 0x20000;

// Answers the flags for a target; std::nullopt when they cannot be read. The shared source
// reads the kernel's routing table; tests install one of their own.
class ReachabilityFlagSource {
public:
    virtual ~ReachabilityFlagSource();

    virtual std::optional<ReachabilityFlags> flagsFor(const ReachabilityTarget& target) const = 0;

    static const ReachabilityFlagSource& shared();
    // Installs a source the caller keeps alive; nullptr restores the routing-table one.
    static void setShared(const ReachabilityFlagSource* source);
};

} // namespace lumora
