/*
 * Checks how a display link divides refreshes into target calls, first by hand and then on its own
 * thread. The tests by hand never add the link to a run loop, so handleCallback() is the one
 * source of calls and the results do not depend on timing. The threaded test compares call counts
 * around adding, removing and invalidating.
 */
#include "graph/gl/LMDisplayLink.h"

#include "support/LogCapture.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace lumora;
using namespace lumora::test;

namespace {

// The refreshes (1-based) on which the target ran, driving the link by hand.
std::vector<int> tickedRefreshes(LMDisplayLink& link, std::atomic<int>& calls, int refreshes)
{
    // The target runs inside handleCallback() on the calling thread, so comparing the count before
    // and after tells whether this refresh reached it.
    std::vector<int> ticked;
    for (int refresh = 1; refresh <= refreshes; ++refresh) {
        const int before = calls.load();
        EXPECT_EQ(link.handleCallback(), 0);
        if (calls.load() != before) {
            ticked.push_back(refresh);
        }
    }
    return ticked;
}

} // namespace

TEST(LMDisplayLink, CallsTargetOnEveryNthRefresh)
{
    struct Case {
        int64_t interval;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {2, {2, 4, 6, 8}},
        {3, {3, 6, 9}},
    };
    for (const Case& c : cases) {
        std::atomic<int> calls{0};
        // A new link for each case starts with a full countdown. Interval 2 over 9 refreshes gives
        // 2, 4, 6 and 8, and the ninth is left half way.
        LMDisplayLink link([&] { ++calls; });
        link.setFrameInterval(c.interval);
        EXPECT_EQ(tickedRefreshes(link, calls, 9), c.expected) << "interval " << c.interval;
    }
}

TEST(LMDisplayLink, NewIntervalRestartsTheCountdown)
{
    std::atomic<int> calls{0};
    LMDisplayLink link([&] { ++calls; });
    link.setFrameInterval(2);
    link.handleCallback(); // one refresh into the old interval
    link.setFrameInterval(3);
    // Had the old countdown gone on, the target would run at the first of these refreshes.
    // Starting afresh, it runs at 3 and 6, and the seventh falls short of 9.
    EXPECT_EQ(tickedRefreshes(link, calls, 7), (std::vector<int>{3, 6}));
}

TEST(LMDisplayLink, IntervalBelowOneIsRefused)
{
    LogCapture log;
    LMDisplayLink link([] {});
    // A valid value set first shows that a refused one leaves the interval as it was.
    link.setFrameInterval(4);
    for (int64_t bad : {0, -1}) {
        link.setFrameInterval(bad);
        EXPECT_EQ(link.frameInterval(), 4);
    }
    EXPECT_EQ(log.count(QStringLiteral("[LMDisplayLink setFrameInterval:] interval must be at least 1")), 2);
}

TEST(LMDisplayLink, TicksOnItsOwnThreadWhileAddedAndNeverAfterInvalidate)
{
    std::atomic<int> calls{0};
    // Starts true and can only fall, so one call on the main thread is enough to fail the check.
    std::atomic<bool> onOtherThread{true};
    const auto mainThread = std::this_thread::get_id();
    LMDisplayLink link([&] {
        if (std::this_thread::get_id() == mainThread) {
            onOtherThread = false;
        }
        ++calls;
    });
    link.setRefreshRate(200);
    EXPECT_TRUE(link.isPaused());

    link.addToRunLoop();
    link.addToRunLoop(); // registers once
    EXPECT_TRUE(link.isAdded());
    EXPECT_FALSE(link.isPaused());
    ASSERT_TRUE(waitUntil([&] { return calls.load() >= 3; }));
    EXPECT_TRUE(onOtherThread.load());

    link.removeFromRunLoop();
    EXPECT_TRUE(link.isPaused());
    // A call already under way at removal may still finish, so the count is read after a short
    // wait.
    spin(20);
    const int stopped = calls.load();
    spin(50);
    EXPECT_EQ(calls.load(), stopped);

    link.addToRunLoop();
    ASSERT_TRUE(waitUntil([&] { return calls.load() > stopped; }));
    link.invalidate();
    // Read with no wait, unlike after removal: once invalidate() returns, no call may still be
    // running or follow.
    const int atInvalidate = calls.load();
    spin(50);
    EXPECT_EQ(calls.load(), atInvalidate);
    EXPECT_TRUE(link.isPaused());
    // Even a refresh delivered by hand no longer reaches the target.
    link.handleCallback();
    EXPECT_EQ(calls.load(), atInvalidate);
}
