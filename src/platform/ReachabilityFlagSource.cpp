/*
 * Keeps one process-wide pointer to an installed flag source and falls back to the routing table
 * when it is null.
 */
#include "platform/ReachabilityFlagSource.h"

#include "platform/RoutingTableFlagSource.h"

#include <atomic>

namespace lumora {

namespace {

std::atomic<const ReachabilityFlagSource*>& installed()
{
    static std::atomic<const ReachabilityFlagSource*> source{nullptr};
    return source;
}

} // namespace

ReachabilityFlagSource::~ReachabilityFlagSource() = default;

const ReachabilityFlagSource& ReachabilityFlagSource::shared()
{
    // Read afresh on each call; references handed out earlier still name the previous source.
    if (const ReachabilityFlagSource* source = installed().load()) {
        return *source;
    }
    static const RoutingTableFlagSource routingTable;
    return routingTable;
}

void ReachabilityFlagSource::setShared(const ReachabilityFlagSource* source)
{
    installed().store(source);
}

} // namespace lumora
