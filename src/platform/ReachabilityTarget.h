#pragma once

#include <QHostAddress>
#include <QString>

namespace lumora {

// What a reachability check asks about: a host name, or else an address.
struct ReachabilityTarget {
    QString hostName;
    QHostAddress address;
};

} // namespace lumora
