/*
 * Derives reachability from the kernel's routing tables without sending any traffic. flagsFor()
 * reads the IPv4 and IPv6 tables anew on each call, reduces the target to an address, and looks
 * for the most specific route covering it on a usable interface. That route decides between direct
 * and through a gateway, and no such route gives 0. Only an unreadable IPv4 table makes the answer
 * nullopt.
 */
#include "platform/RoutingTableFlagSource.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <array>
#include <bit>

namespace lumora {

namespace {

// Route flags of <linux/route.h>.
constexpr unsigned RouteUp = 0x0001;
constexpr unsigned RouteGateway = 0x0002;
constexpr unsigned RouteReject = 0x0200;
// Interface flags of <net/if.h>.
constexpr unsigned InterfaceUp = 0x1;
constexpr unsigned InterfaceLoopback = 0x8;

struct Route {
    QString interface;
    // In network order for both families; an IPv4 destination fills the first four bytes and the
    // rest stay zero.
    std::array<quint8, 16> destination{};
    int prefixLength = 0; // in bits of the address family
    bool viaGateway = false;
};

std::optional<QList<QByteArray>> readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // procfs files report no size: read until the end.
    return file.readAll().split('\n');
}

QList<QByteArray> fields(const QByteArray& line)
{
    QList<QByteArray> result;
    // simplified() collapses the padding between columns. An empty line yields no fields, so the
    // callers' size checks drop it.
    for (const QByteArray& field : line.simplified().split(' ')) {
        if (!field.isEmpty()) {
            result.append(field);
        }
    }
    return result;
}

// /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; addresses are
// the network-order words printed as native hexadecimal integers.
std::optional<QList<Route>> readIpv4Routes(const QString& path)
{
    const auto lines = readLines(path);
    if (!lines) {
        return std::nullopt;
    }
    QList<Route> routes;
    for (qsizetype i = 1; i < lines->size(); ++i) {
        const QList<QByteArray> f = fields(lines->at(i));
        if (f.size() < 8) {
            continue;
        }
        bool destinationOk = false;
        bool flagsOk = false;
        bool maskOk = false;
        // On a little-endian machine the text 0001A8C0 is parsed to a number whose bytes in memory
        // are C0 A8 01 00, which is the network order wanted below.
        const quint32 destination = f[1].toUInt(&destinationOk, 16);
        const unsigned flags = f[3].toUInt(&flagsOk, 16);
        const quint32 mask = f[7].toUInt(&maskOk, 16);
        // A reject route refuses traffic, so taking it as a match would report its targets as
        // reachable.
        if (!destinationOk || !flagsOk || !maskOk || (flags & RouteUp) == 0 || (flags & RouteReject) != 0) {
            continue;
        }
        Route route;
        route.interface = QString::fromLatin1(f[0]);
        // The word's bytes in memory are the address in network order.
        qToUnaligned(destination, route.destination.data());
        // Counting bits works in either byte order: 00FFFFFF gives 24.
        route.prefixLength = std::popcount(mask);
        route.viaGateway = (flags & RouteGateway) != 0;
        routes.append(route);
    }
    return routes;
}

// /proc/net/ipv6_route: destination prefix-length source source-length next-hop metric
// refcount use flags interface, all hexadecimal.
QList<Route> readIpv6Routes(const QString& path)
{
    QList<Route> routes;
    const auto lines = readLines(path);
    if (!lines) {
        return routes; // a kernel without IPv6
    }
    // Unlike the IPv4 table, this one has no title line, so reading starts at the first line.
    for (const QByteArray& line : *lines) {
        const QList<QByteArray> f = fields(line);
        if (f.size() < 10 || f[0].size() != 32) {
            continue;
        }
        bool lengthOk = false;
        bool flagsOk = false;
        // The length is hexadecimal too: 40 means 64 bits and 80 means 128.
        const int length = f[1].toInt(&lengthOk, 16);
        const unsigned flags = f[8].toUInt(&flagsOk, 16);
        const QByteArray destination = QByteArray::fromHex(f[0]);
        if (!lengthOk || !flagsOk || destination.size() != 16 || (flags & RouteUp) == 0 || (flags & RouteReject) != 0) {
            continue;
        }
        Route route;
        route.interface = QString::fromLatin1(f[9]);
        std::copy(destination.begin(), destination.end(), route.destination.begin());
        route.prefixLength = length;
        route.viaGateway = (flags & RouteGateway) != 0;
        routes.append(route);
    }
    return routes;
}

// Compares from the most significant bit of the first byte; bit 17 is mask 0x40 of byte 2. A
// length of 0 compares nothing, so a default route matches every address. The address must hold at
// least prefixLength bits.
bool prefixMatches(const std::array<quint8, 16>& network, int prefixLength, const quint8* address)
{
    for (int bit = 0; bit < prefixLength; ++bit) {
        const int byte = bit / 8;
        const int mask = 0x80 >> (bit % 8);
        if ((network[static_cast<std::size_t>(byte)] & mask) != (address[byte] & mask)) {
            return false;
        }
    }
    return true;
}

} // namespace

RoutingTableFlagSource::RoutingTableFlagSource(QString procNetDirectory, QString sysClassNetDirectory)
    : procNet_(std::move(procNetDirectory))
    , sysClassNet_(std::move(sysClassNetDirectory))
{
}

std::optional<ReachabilityFlags> RoutingTableFlagSource::flagsFor(const ReachabilityTarget& target) const
{
    const auto ipv4Routes = readIpv4Routes(procNet_ + QStringLiteral("/route"));
    if (!ipv4Routes) {
        return std::nullopt;
    }
    const QList<Route> ipv6Routes = readIpv6Routes(procNet_ + QStringLiteral("/ipv6_route"));

    // An interface whose flags cannot be read is taken as it stands in the routing table.
    auto interfaceFlags = [this](const QString& name) -> unsigned {
        QFile file(sysClassNet_ + QLatin1Char('/') + name + QStringLiteral("/flags"));
        if (!file.open(QIODevice::ReadOnly)) {
            // Keeps the loopback bit for lo, so that usable() still rules it out.
            return name == QLatin1String("lo") ? InterfaceUp | InterfaceLoopback : InterfaceUp;
        }
        bool ok = false;
        // The file holds text such as 0x1003, which has the up bit set and the loopback bit clear.
        const unsigned flags = file.readAll().trimmed().toUInt(&ok, 16);
        return ok ? flags : InterfaceUp;
    };
    auto usable = [&](const Route& route) {
        const unsigned flags = interfaceFlags(route.interface);
        return (flags & InterfaceUp) != 0 && (flags & InterfaceLoopback) == 0;
    };
    // Longest prefix wins: a /24 route beats the /0 default, and among equal lengths the first one
    // listed stays. The interface is tested last because that opens a file. A route on an unusable
    // interface is passed over, leaving a less specific one to answer.
    auto flagsOver = [&](const QList<Route>& routes, const quint8* address) -> ReachabilityFlags {
        const Route* best = nullptr;
        for (const Route& route : routes) {
            if ((best == nullptr || route.prefixLength > best->prefixLength)
                && prefixMatches(route.destination, route.prefixLength, address) && usable(route)) {
                best = &route;
            }
        }
        if (best == nullptr) {
            return 0;
        }
        // A route without a gateway gives 0x20002, one through a gateway 0x2.
        return ReachabilityFlagReachable | (best->viaGateway ? 0 : ReachabilityFlagIsDirect);
    };

    QHostAddress address = target.address;
    // A host name takes precedence over the address in the target.
    if (!target.hostName.isEmpty()) {
        const QString name = target.hostName.toLower();
        if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"))) {
            address = QHostAddress(QHostAddress::LocalHost);
        } else if (!address.setAddress(target.hostName)) {
            // Names are not resolved. The all-zero address stands in for them, which a default
            // route matches, so the question becomes whether there is a way out at all.
            address = QHostAddress(QHostAddress::AnyIPv4);
        }
    }

    // Has to come before the table lookup, where loopback interfaces are never usable and the
    // result would be 0.
    if (address.isLoopback()) {
        return ReachabilityFlagReachable | ReachabilityFlagIsDirect;
    }
    bool isIpv4 = false;
    // An IPv4-mapped IPv6 address also converts, and is then looked up among the IPv4 routes.
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4) {
        std::array<quint8, 16> bytes{};
        qToBigEndian(ipv4, bytes.data());
        const ReachabilityFlags flags = flagsOver(*ipv4Routes, bytes.data());
        if (flags == 0 && ipv4 == 0) {
            // The internet counts as reachable over an IPv6 default route too.
            const std::array<quint8, 16> any{};
            // The mask drops the direct bit, so this fallback only says reachable or not.
            return flagsOver(ipv6Routes, any.data()) & ReachabilityFlagReachable;
        }
        return flags;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR ipv6 = address.toIPv6Address();
        return flagsOver(ipv6Routes, ipv6.c);
    }
    // A target with neither a host name nor an address ends here.
    return 0;
}

} // namespace lumora
