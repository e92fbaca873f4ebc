/*
 * Checks how reachability flags become a status for the internet and local Wi-Fi kinds, and how
 * the notifier reports changes. A scripted source registers itself as the shared flag source, so
 * the tests decide what each query answers. They create it before the reachability objects, set
 * its flags, and then ask for a status or let the event loop run until a notice arrives through
 * the default notification center.
 */
#include "webservices/net/LMNetworkReachability.h"

#include "platform/NotificationCenter.h"
#include "support/Wait.h"

#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <thread>

using namespace lumora;

namespace {

// Answers flags the test sets, and remembers the last target asked about.
class ScriptedFlagSource : public ReachabilityFlagSource {
public:
    // Registers a bare pointer that the destructor clears again, so only one such source should be
    // alive at a time.
    ScriptedFlagSource() { ReachabilityFlagSource::setShared(this); }
    ~ScriptedFlagSource() override { ReachabilityFlagSource::setShared(nullptr); }

    std::optional<ReachabilityFlags> flagsFor(const ReachabilityTarget& target) const override
    {
        // Recorded before the readable check, so the target is kept even when the answer is
        // nullopt.
        lastTarget = target;
        if (!readable) {
            return std::nullopt;
        }
        return flags.load();
    }

    std::atomic<ReachabilityFlags> flags{0};
    std::atomic<bool> readable{true};
    mutable ReachabilityTarget lastTarget;
};

} // namespace

TEST(LMNetworkReachability, NetworkAndLocalRules)
{
    const auto internet = LMNetworkReachability::reachabilityForInternetConnection();
    ASSERT_TRUE(internet);
    // Each value is a sum of bits. 0x26 is 0x2 (reachable) + 0x4 (connection required) + 0x20 (on
    // demand) and counts as reachable; adding 0x10 (intervention required) makes 0x36, which does
    // not. In the network column 2 means directly reachable, while the local column goes no higher
    // than 1.
    const struct {
        ReachabilityFlags flags;
        int network;
        int local;
    } cases[] = {
        {0x0, 0, 0},
        {0x2, 1, 0},
        {0x6, 0, 0},       // connection required
        {0x26, 1, 0},      // on demand, no intervention
        {0xE, 1, 0},       // on traffic
        {0x36, 0, 0},      // intervention required
        {0x20002, 2, 1},   // directly attached
        {0x20006, 2, 1},   // direct wins over connection required
        {0x20000, 0, 0},   // direct but not reachable
        {0x4, 0, 0},
    };
    for (const auto& c : cases) {
        // Both rules are asked of the same internet object: they depend on the flags alone, and
        // the object's kind matters only in currentReachabilityStatus.
        EXPECT_EQ(internet->networkStatusForFlags(c.flags), c.network) << std::hex << c.flags;
        EXPECT_EQ(internet->localWiFiStatusForFlags(c.flags), c.local) << std::hex << c.flags;
    }
}

TEST(LMNetworkReachability, StatusUsesTheRuleOfItsKind)
{
    ScriptedFlagSource source;
    const auto internet = LMNetworkReachability::reachabilityForInternetConnection();
    const auto wifi = LMNetworkReachability::reachabilityForLocalWiFi();
    ASSERT_TRUE(internet && wifi);
    EXPECT_FALSE(internet->isLocalWiFi());
    EXPECT_TRUE(wifi->isLocalWiFi());

    source.flags = 0x2;
    EXPECT_EQ(internet->currentReachabilityStatus(), LMNetworkReachability::Reachable);
    EXPECT_EQ(source.lastTarget.address, QHostAddress(QHostAddress::AnyIPv4));
    EXPECT_EQ(wifi->currentReachabilityStatus(), LMNetworkReachability::NotReachable);
    EXPECT_EQ(source.lastTarget.address, QHostAddress(QStringLiteral("169.254.0.0")));
    EXPECT_TRUE(internet->isNetworkReachable());
    EXPECT_FALSE(wifi->isNetworkReachable());

    // The same flags give each kind a different answer, because the local rule has no separate
    // value for a direct connection.
    source.flags = 0x20002;
    EXPECT_EQ(internet->currentReachabilityStatus(), LMNetworkReachability::ReachableDirectly);
    EXPECT_EQ(wifi->currentReachabilityStatus(), LMNetworkReachability::Reachable);

    // Reachable (0x2) plus connection required (0x4): the host counts as out of reach until a
    // connection is made.
    source.flags = 0x6;
    EXPECT_FALSE(internet->isNetworkReachable());
    EXPECT_TRUE(internet->connectionRequired());

    // Flags that cannot be read count as not reachable, and require nothing.
    source.readable = false;
    EXPECT_EQ(internet->currentReachabilityStatus(), LMNetworkReachability::NotReachable);
    EXPECT_FALSE(internet->connectionRequired());
}

TEST(LMNetworkReachability, ClassOperationsRefuseWhatTheyCannotTarget)
{
    EXPECT_EQ(LMNetworkReachability::reachabilityWithHostName(QString()), nullptr);
    // A name of blanks alone is refused just like an empty one.
    EXPECT_EQ(LMNetworkReachability::reachabilityWithHostName(QStringLiteral("  ")), nullptr);
    sockaddr_in notIpv4{};
    // The struct is an IPv4 one, so the refusal has to come from reading its family field.
    notIpv4.sin_family = AF_INET6;
    EXPECT_EQ(LMNetworkReachability::reachabilityWithAddress(notIpv4), nullptr);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    // s_addr is in network byte order, hence htonl. The bytes C0 00 02 01 are 192.0.2.1.
    address.sin_addr.s_addr = htonl(0xC0000201);
    const auto byAddress = LMNetworkReachability::reachabilityWithAddress(address);
    ASSERT_TRUE(byAddress);
    EXPECT_EQ(byAddress->target().address, QHostAddress(QStringLiteral("192.0.2.1")));
    const auto byName = LMNetworkReachability::reachabilityWithHostName(QStringLiteral("developer.example"));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->target().hostName, QStringLiteral("developer.example"));
}

TEST(LMNetworkReachability, NotifierPostsEachChangeUntilStopped)
{
    ScriptedFlagSource source;
    // Set before the notifier starts, so this is the state that later changes are measured
    // against.
    source.flags = 0x2;
    auto reachability = LMNetworkReachability::reachabilityForInternetConnection();
    reachability->setNotifierInterval(10);
    int notices = 0;
    auto observer = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kNetworkReachabilityChangedNotification), nullptr, [&](const Notification& n) {
            EXPECT_EQ(n.object, reachability.get());
            ++notices;
        });

    ASSERT_TRUE(reachability->startNotifier());
    // Covers several intervals of 10, so a notifier that posted on every check would be caught.
    test::spin(60);
    EXPECT_EQ(notices, 0); // no change, no notice

    source.flags = 0x0;
    ASSERT_TRUE(test::waitUntil([&] { return notices == 1; }));
    source.readable = false; // unreadable now: still not reachable, but a change of its own
    ASSERT_TRUE(test::waitUntil([&] { return notices == 2; }));
    EXPECT_FALSE(reachability->isNetworkReachable());

    reachability->stopNotifier();
    // Both changes would bring a notice from a running notifier, so a count still at 2 shows that
    // it has stopped.
    source.readable = true;
    source.flags = 0x2;
    test::spin(60);
    EXPECT_EQ(notices, 2);

    // A running notifier ends with its object.
    ASSERT_TRUE(reachability->startNotifier());
    // Drops the last reference held here. If the running notifier kept the object alive, the
    // change to 0x0 would raise the count to 3.
    reachability.reset();
    source.flags = 0x0;
    test::spin(60);
    EXPECT_EQ(notices, 2);
}

TEST(LMNetworkReachability, NotifierNeedsAnEventLoop)
{
    ScriptedFlagSource source;
    // Starts as true, so the test passes only if the thread really stores false.
    bool started = true;
    // A plain std::thread runs no Qt event loop, so startNotifier has to report failure instead of
    // seeming to run.
    std::thread plain([&] {
        auto reachability = LMNetworkReachability::reachabilityForInternetConnection();
        started = reachability->startNotifier();
    });
    // The join comes before started is read, which keeps the unsynchronized bool free of a race.
    plain.join();
    EXPECT_FALSE(started);
}
