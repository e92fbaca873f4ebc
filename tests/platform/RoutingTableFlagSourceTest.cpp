/*
 * Fake route tables and interface flag files in a temporary folder drive RoutingTableFlagSource,
 * so the flags expected for a target depend on the text of a case and not on the machine.
 * RoutingFixture writes the files in its constructor, and its flagsFor builds a fresh source over
 * them for one lookup. The table of cases covers gateways, attached networks, down interfaces and
 * host names. Two further tests cover an absent IPv4 table and the running kernel's own files.
 */
#include "platform/RoutingTableFlagSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

const char* const kIpv4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// default via 192.0.2.1 dev eth0; 192.0.2.0/24 dev eth0
const char* const kIpv4Default =
    "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
    "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
// 169.254.0.0/16 dev eth0 (no gateway)
const char* const kIpv4LinkLocal = "eth0\t0000FEA9\t00000000\t0001\t0\t0\t1000\t0000FFFF\t0\t0\t0\n";
// default dev ppp0, a point-to-point link without a gateway
const char* const kIpv4PointToPoint = "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
// default via fd00::1 dev eth0
const char* const kIpv6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
// the kernel's unreachable default route on lo, and fd00::/64 on eth0
const char* const kIpv6Reject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n"
    "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n";

// A /proc/net and /sys/class/net of our own.
class RoutingFixture {
public:
    // A null array means that the table file is not created at all, which differs from a file
    // holding only a header. The interface folders are made either way, with eth0 up unless a case
    // passes other flags.
    RoutingFixture(const QByteArray& ipv4Routes, const QByteArray& ipv6Routes, const QByteArray& eth0Flags = "0x1003")
    {
        QDir(dir_.path()).mkpath(QStringLiteral("net/eth0"));
        QDir(dir_.path()).mkpath(QStringLiteral("net/lo"));
        QDir(dir_.path()).mkpath(QStringLiteral("proc"));
        write(QStringLiteral("net/eth0/flags"), eth0Flags + "\n");
        // lo has the up bit set here, so the reject route on lo has to be refused for its own
        // route flags and not because its interface is down.
        write(QStringLiteral("net/lo/flags"), "0x9\n");
        if (!ipv4Routes.isNull()) {
            write(QStringLiteral("proc/route"), ipv4Routes);
        }
        if (!ipv6Routes.isNull()) {
            write(QStringLiteral("proc/ipv6_route"), ipv6Routes);
        }
    }

    // The target is handed over as text with the address part left empty, so literal addresses and
    // names such as localhost take the same way in.
    std::optional<ReachabilityFlags> flagsFor(const QString& hostOrAddress) const
    {
        const RoutingTableFlagSource source(dir_.path() + QStringLiteral("/proc"), dir_.path() + QStringLiteral("/net"));
        return source.flagsFor(ReachabilityTarget{hostOrAddress, {}});
    }

private:
    // ASSERT_TRUE needs a function returning void, which is why the constructor leaves the opening
    // to this helper. A failure returns from here only, and the constructor carries on.
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QTemporaryDir dir_;
};

constexpr ReachabilityFlags R = ReachabilityFlagReachable;
constexpr ReachabilityFlags D = ReachabilityFlagIsDirect;

} // namespace

TEST(RoutingTableFlagSource, FlagsFollowTheMostSpecificUsableRoute)
{
    const QByteArray header(kIpv4Header);
    const struct {
        const char* name;
        QByteArray ipv4;
        QByteArray ipv6;
        QByteArray eth0Flags;
        const char* target;
        ReachabilityFlags expected;
    } cases[] = {
        {"default route via a gateway", header + kIpv4Default, kIpv6Reject, "0x1003", "0.0.0.0", R},
        {"address on the attached network", header + kIpv4Default, kIpv6Reject, "0x1003", "192.0.2.77", R | D},
        {"address beyond it, via the gateway", header + kIpv4Default, kIpv6Reject, "0x1003", "198.51.100.1", R},
        {"link-local without its route", header + kIpv4Default, kIpv6Reject, "0x1003", "169.254.0.0", R},
        {"link-local with its route", header + kIpv4Default + kIpv4LinkLocal, {}, "0x1003", "169.254.0.0", R | D},
        {"no default route", header + kIpv4LinkLocal, kIpv6Reject, "0x1003", "0.0.0.0", 0},
        {"only the table's header", header, kIpv6Reject, "0x1003", "0.0.0.0", 0},
        {"default route on a down interface", header + kIpv4Default, kIpv6Default, "0x1002", "0.0.0.0", 0},
        {"IPv6 default route only", header, kIpv6Default, "0x1003", "0.0.0.0", R},
        {"no IPv6 in the kernel", header, QByteArray(), "0x1003", "0.0.0.0", 0},
        {"point-to-point default", header + kIpv4PointToPoint, {}, "0x1003", "0.0.0.0", R | D},
        {"IPv6 address on the attached network", header, kIpv6Reject, "0x1003", "fd00::42", R | D},
        {"IPv6 address beyond it", header, kIpv6Default, "0x1003", "2001:db8::1", R},
        {"loopback", header, {}, "0x1003", "127.0.0.1", R | D},
        {"localhost by name", header, {}, "0x1003", "localhost", R | D},
        {"a host name counts as the internet", header + kIpv4Default, {}, "0x1003", "developer.example", R},
        {"a host name without internet", header + kIpv4LinkLocal, {}, "0x1003", "developer.example", 0},
    };
    for (const auto& c : cases) {
        const RoutingFixture fixture(c.ipv4, c.ipv6, c.eth0Flags);
        const auto flags = fixture.flagsFor(QString::fromLatin1(c.target));
        // Zero flags are still an answer, meaning unreachable, so a value must be present even in
        // those cases. The assertion also guards the dereference below.
        ASSERT_TRUE(flags.has_value()) << c.name;
        EXPECT_EQ(*flags, c.expected) << c.name;
    }
}

TEST(RoutingTableFlagSource, UnreadableTableGivesNoFlags)
{
    // The braces matter: with parentheses this line would declare a function. The IPv6 default
    // route is usable, so the lack of an IPv4 table alone must lead to no answer, whereas a
    // lacking IPv6 table above still gives one.
    const RoutingFixture fixture{QByteArray(), QByteArray(kIpv6Default)};
    EXPECT_FALSE(fixture.flagsFor(QStringLiteral("0.0.0.0")).has_value());
}

TEST(RoutingTableFlagSource, ReadsThisMachinesTables)
{
    // Whatever the network, the kernel's own files must parse.
    const RoutingTableFlagSource source;
    // The network of the machine is unknown, so only the presence of an answer can be checked
    // here. Loopback has a fixed result, and comparing the optional with R | D fails for an empty
    // one too.
    EXPECT_TRUE(source.flagsFor(ReachabilityTarget{{}, QHostAddress(QHostAddress::AnyIPv4)}).has_value());
    EXPECT_EQ(source.flagsFor(ReachabilityTarget{{}, QHostAddress(QHostAddress::LocalHost)}), R | D);
}
