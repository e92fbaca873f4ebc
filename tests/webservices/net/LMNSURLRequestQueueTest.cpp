/*
 * Runs HTTP exchanges through the request queue to check how many run at once, in what order they
 * leave, and that errors and time-outs give their slots back. The fixture sends numbered paths
 * through a controller and counts the done notifications, while the tests read the queue's own
 * counters in between. All but the last test use the shared queue, which outlives them, so those
 * that change its capacity set it to 8 again as their last step.
 */
#include "platform/BuildSettingKeys.h"
#include "webservices/ApiTestFixtures.h"

#include "platform/BuildSettings.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"
#include "webservices/net/LMNSURLRequestQueue.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;
namespace Result = lumora::LMResultDictionary;
using Reply = LoopbackHttpPeer::Reply;

namespace {

// Member order matters: the recorder refers to the controller, so it is declared after it and
// destroyed before it. The peer comes first and goes last.
struct QueueFixture {
    LoopbackHttpPeer peer;
    std::shared_ptr<PeerController> controller;
    std::unique_ptr<NotificationRecorder> recorder;
    std::vector<std::shared_ptr<PathRequest>> requests;

    QueueFixture()
    {
        // Set before create, because the new controller takes its address from this static value.
        PeerController::nextBaseURL = peer.url(QString());
        controller = LMAbstractAPIController::create<PeerController>(QStringLiteral("KEY"));
        recorder = std::make_unique<NotificationRecorder>(*controller);
    }
    void start(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Numbering goes on from the requests already made, so start(8) followed by start(1)
            // asks for "/8" and no path is repeated.
            auto request = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/%1").arg(requests.size()));
            requests.push_back(request);
            controller->sendRequest(request);
        }
    }
    // Goes up for failed and timed-out requests too, not only for successful ones.
    int finishedCount() const { return recorder->count(QStringLiteral("PathRequestDone")); }
    QStringList pathsSeen() const
    {
        QStringList out;
        for (const auto& request : peer.requests()) {
            out << QString::fromLatin1(request.path());
        }
        return out;
    }
};

LMNSURLRequestQueue& queue()
{
    return *LMNSURLRequestQueue::sharedLMNSURLRequestQueue();
}

} // namespace

TEST(LMNSURLRequestQueue, TenRequestsOpenEightAndTheRestFollowAsSlotsFree)
{
    QueueFixture f;
    f.peer.setDefaultReply(Reply::held(Reply::ok("ok")));
    EXPECT_EQ(queue().capacity(), 8u);
    // The replies are held, so no slot can free up during the checks: 10 requests fill the 8 slots
    // and leave 2 pending.
    f.start(10);
    EXPECT_EQ(queue().countRequestsBeingProcessed(), 8u);
    EXPECT_EQ(queue().countPendingRequests(), 2u);
    EXPECT_TRUE(queue().hasPendingRequests());
    EXPECT_EQ(queue().description(), "<LMNSURLRequestQueue, 8 request(s) being processed, 2 pending>");

    // Qt works on at most six exchanges with one host; the other two of the eight wait for one.
    ASSERT_TRUE(f.peer.waitForRequests(6));
    // One finished exchange frees one slot and a pending request takes it at once, so 8 stay in
    // process and 1 is left pending.
    ASSERT_TRUE(f.peer.releaseNext());
    ASSERT_TRUE(waitUntil([&] { return f.finishedCount() == 1; }));
    EXPECT_EQ(queue().countRequestsBeingProcessed(), 8u);
    EXPECT_EQ(queue().countPendingRequests(), 1u);

    while (f.finishedCount() < 10) {
        ASSERT_TRUE(waitUntil([&] { return f.peer.heldCount() > 0; }));
        f.peer.releaseNext();
        // The next request needs time to reach the peer. The result is not checked here, since a
        // stall fails the ASSERT at the top of the loop.
        waitUntil([&] { return f.peer.heldCount() > 0 || f.finishedCount() == 10; });
        EXPECT_LE(queue().countRequestsBeingProcessed(), 8u);
    }
    EXPECT_EQ(queue().countRequestsBeingProcessed(), 0u);
    EXPECT_FALSE(queue().hasPendingRequests());
    // Exchanges overlap, so their order of arrival is not fixed; sorting checks only that each
    // path came exactly once.
    QStringList sorted = f.pathsSeen();
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"}));
}

TEST(LMNSURLRequestQueue, RequestsLeaveInTheOrderTheyWereStarted)
{
    QueueFixture f;
    // With one slot no exchanges overlap, so the order in which the peer sees the paths is the
    // order in which the queue sent them.
    queue().setCapacity(1);
    f.start(5);
    ASSERT_TRUE(waitUntil([&] { return f.finishedCount() == 5; }));
    EXPECT_EQ(f.pathsSeen(), (QStringList{"/0", "/1", "/2", "/3", "/4"}));
    queue().setCapacity(8);
}

TEST(LMNSURLRequestQueue, GrowingTheCapacityDispatchesAtOnce)
{
    QueueFixture f;
    f.peer.setDefaultReply(Reply::held(Reply::ok("ok")));
    queue().setCapacity(1);
    f.start(3);
    EXPECT_EQ(queue().countRequestsBeingProcessed(), 1u);
    // The counts are read straight after this call, without waiting, so setCapacity itself has to
    // start the two pending requests.
    queue().setCapacity(3);
    EXPECT_EQ(queue().countRequestsBeingProcessed(), 3u);
    EXPECT_EQ(queue().countPendingRequests(), 0u);
    // Makes sure the peer holds all three replies before they are released.
    ASSERT_TRUE(f.peer.waitForRequests(3));
    f.peer.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return f.finishedCount() == 3; }));
    queue().setCapacity(8);
}

TEST(LMNSURLRequestQueue, EightServerErrorsInARowLeaveTheQueueWorking)
{
    QueueFixture f;
    int served = 0;
    // The count is raised before the comparison, so requests 1 to 8 get a 500 and the ninth
    // succeeds. Eight equals the capacity: if failures kept their slots, the ninth would never
    // start.
    f.peer.setResponder([&](const http::HttpRequest&) {
        return ++served <= 8 ? Reply::withStatus(500, "down") : Reply::ok("up");
    });
    f.start(8);
    ASSERT_TRUE(waitUntil([&] { return f.finishedCount() == 8; }));
    EXPECT_EQ(queue().countRequestsBeingProcessed(), 0u);

    f.start(1);
    ASSERT_TRUE(waitUntil([&] { return f.finishedCount() == 9; }));
    const QVariantMap last = f.recorder->last(QStringLiteral("PathRequestDone"));
    EXPECT_EQ(last.value(Result::SuccessKey), QVariant(true));
    EXPECT_EQ(last.value(Result::StatusKey), QVariant(3));
}

TEST(LMNSURLRequestQueue, StalledPeerTimesOutAndFreesItsSlot)
{
    QueueFixture f;
    BuildSettings::setOverride(settings::RequestTimeoutSeconds, QStringLiteral("0.4"));
    f.peer.route("/0", Reply::stall());
    // With a single slot, "/1" can start only after the time-out of "/0" has given the slot back.
    queue().setCapacity(1);
    f.start(2);
    ASSERT_TRUE(waitUntil([&] { return f.finishedCount() == 2; }, 10000));
    EXPECT_EQ(f.requests[0]->state(), LMAbstractAPIRequest::TimedOut);
    EXPECT_EQ(f.requests[1]->state(), LMAbstractAPIRequest::Finished);
    EXPECT_TRUE(f.requests[1]->successful());
    EXPECT_EQ(f.pathsSeen(), (QStringList{"/0", "/1"}));
    queue().setCapacity(8);
}

TEST(LMNSURLRequestQueue, QueueWithoutDelegateStillFreesItsSlots)
{
    LoopbackHttpPeer peer;
    peer.route("/bad", Reply::withStatus(500));
    // One slot and no delegate: "/good" can leave only once the failed "/bad" has freed the slot.
    auto ownQueue = std::make_shared<LMNSURLRequestQueue>(1);
    ownQueue->enqueue(LMURLRequest(QUrl(peer.url(QStringLiteral("/bad")))));
    ownQueue->enqueue(LMURLRequest(QUrl(peer.url(QStringLiteral("/good")))));
    EXPECT_EQ(ownQueue->countPendingRequests(), 1u);
    // The peer's count reaches 2 while the second exchange is still running, so the wait also
    // needs the slot count to drop to 0.
    ASSERT_TRUE(waitUntil([&] { return peer.requestCount() == 2 && ownQueue->countRequestsBeingProcessed() == 0; }));
    EXPECT_FALSE(ownQueue->hasPendingRequests());
}
