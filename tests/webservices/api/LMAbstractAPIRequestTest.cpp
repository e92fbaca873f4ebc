/*
 * Sends API requests through a controller to a loopback HTTP peer and checks what observers get to
 * see: states, the order of notifications, delegate calls, errors and log lines. A typical test
 * sets the peer's reply, creates the controller, attaches a recorder, sends and waits for the end
 * before it compares. The order matters, because a controller takes its address from the static
 * PeerController::nextBaseURL and a recorder sees only what is posted after it was attached. The
 * request queue and the build settings are shared too, so what one test leaves there can reach the
 * next. Two tests do without a peer's answer and check how errors are classed and how their texts
 * are shortened.
 */
#include "platform/BuildSettingKeys.h"
#include "webservices/ApiTestFixtures.h"

#include "platform/BuildSettings.h"
#include "platform/Exception.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"
#include "webservices/net/LMNSURLRequestQueue.h"
#include "webservices/net/LMURLConnection.h"

#include <QNetworkReply>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;
namespace Result = lumora::LMResultDictionary;
using Reply = LoopbackHttpPeer::Reply;

namespace {

// The address goes into the static member first, since the new controller reads it from there. The
// peer has to outlive the requests sent through the controller.
std::shared_ptr<PeerController> controllerFor(const LoopbackHttpPeer& peer)
{
    PeerController::nextBaseURL = peer.url(QString());
    return LMAbstractAPIController::create<PeerController>(QStringLiteral("KEY"));
}

// The one queue that all tests share. Counts read from it include any request that an earlier test
// or loop pass left behind.
LMNSURLRequestQueue& queue()
{
    return *LMNSURLRequestQueue::sharedLMNSURLRequestQueue();
}

class CountingDelegate : public LMAPIRequestDelegate {
public:
    void requestDidFinish(LMAbstractAPIRequest& request) override
    {
        ++calls;
        // Taken during the call, so a test can tell which state the request had reached when the
        // delegate was told.
        lastStatus = request.state();
    }
    int calls = 0;
    qint32 lastStatus = -1;
};

} // namespace

TEST(LMAbstractAPIRequest, GoodReplyRunsTheLifeCycleAndPostsInOrder)
{
    LoopbackHttpPeer peer;
    // A held reply stays with the peer until releaseNext(), which lets the test look at the sent
    // state without racing the answer.
    peer.route("/artist/search", Reply::held(Reply::ok("hello")));
    auto controller = controllerFor(peer);
    NotificationRecorder recorder(*controller);

    const auto query = makeSharedString(QStringLiteral("Air"));
    const int sender = 0;
    auto request = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/artist/search?name=Air&api_key=KEY"));
    // Whatever is set on the request before sending comes back in the user info of its finishing
    // notification, which is how an observer finds its own reply.
    request->setObject(Result::queryValue(query), Result::QueryKey);
    request->setObject(Result::senderValue(&sender), Result::SenderKey);
    EXPECT_EQ(request->state(), LMAbstractAPIRequest::New);
    EXPECT_FALSE(request->started());
    EXPECT_FALSE(request->successful());

    controller->sendRequest(request);
    EXPECT_EQ(request->state(), LMAbstractAPIRequest::Sent);
    EXPECT_TRUE(request->started());
    // True as soon as the request is sent, long before the outcome is known, so it says something
    // about the reply only together with finished().
    EXPECT_TRUE(request->successful());
    EXPECT_EQ(recorder.names(), QStringList{"PeerWillSend"});

    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_EQ(peer.requests()[0].requestLine, "GET /artist/search?name=Air&api_key=KEY HTTP/1.1");
    peer.releaseNext();
    ASSERT_TRUE(waitUntil([&] { return request->finished(); }));

    // The request's own notification comes before the controller's PeerDidReceive, and only the
    // former carries a result.
    EXPECT_EQ(recorder.names(), (QStringList{"PeerWillSend", "PathRequestDone", "PeerDidReceive"}));
    EXPECT_TRUE(recorder.posted[0].userInfo.isEmpty());
    EXPECT_TRUE(recorder.posted[2].userInfo.isEmpty());
    const QVariantMap result = recorder.last(QStringLiteral("PathRequestDone"));
    // 3 is the value of the Finished state.
    EXPECT_EQ(result.value(Result::StatusKey), QVariant(3));
    EXPECT_EQ(result.value(Result::SuccessKey), QVariant(true));
    EXPECT_FALSE(result.contains(Result::ResponseKey)) << "only debug mode keeps the reply";
    EXPECT_EQ(request->buffer(), "hello");

    // Observers tell their own replies by identity, not by equal text.
    EXPECT_TRUE(Result::isQuery(result, query));
    EXPECT_FALSE(Result::isQuery(result, makeSharedString(QStringLiteral("Air"))));
    EXPECT_TRUE(Result::isSender(result, &sender));
    // Equal value at another address: the sender is compared by its pointer.
    const int otherSender = 0;
    EXPECT_FALSE(Result::isSender(result, &otherSender));
}

TEST(LMAbstractAPIRequest, UnnamedRequestPostsClassNameFinishedAndQuietControllerNothingElse)
{
    LoopbackHttpPeer peer;
    // Set by hand because controllerFor() would create a PeerController, which does name its
    // notifications.
    PeerController::nextBaseURL = peer.url(QString());
    auto controller = LMAbstractAPIController::create<QuietController>(QStringLiteral("KEY"));
    NotificationRecorder recorder(*controller);

    auto request = LMAbstractAPIRequest::create<UnnamedRequest>(controller, QStringLiteral("/x"));
    controller->sendRequest(request);
    ASSERT_TRUE(waitUntil([&] { return request->finished(); }));
    // The base class builds the name from the class name and "Finished". The single entry shows
    // that a controller without names posts nothing before or after it.
    EXPECT_EQ(recorder.names(), QStringList{"UnnamedRequestFinished"});
}

TEST(LMAbstractAPIRequest, DelegateIsToldOnceAndNotTwiceWhenItIsTheController)
{
    LoopbackHttpPeer peer;
    auto controller = controllerFor(peer);
    NotificationRecorder recorder(*controller);
    auto delegate = std::make_shared<CountingDelegate>();

    auto withDelegate = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/a"), delegate);
    // The controller is passed in both roles here, as owner of the request and as its delegate.
    auto controllerAsDelegate = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/b"), controller);
    controller->sendRequest(withDelegate);
    controller->sendRequest(controllerAsDelegate);
    ASSERT_TRUE(waitUntil([&] { return withDelegate->finished() && controllerAsDelegate->finished(); }));

    EXPECT_EQ(delegate->calls, 1);
    EXPECT_EQ(delegate->lastStatus, LMAbstractAPIRequest::Finished);
    // One for each request. Telling the controller a second time in its role as delegate would
    // show up here as a third.
    EXPECT_EQ(recorder.count(QStringLiteral("PathRequestDone")), 2);
}

TEST(LMAbstractAPIRequest, StartedTwiceSendsOnceFinishesOnceAndLogsOnce)
{
    LoopbackHttpPeer peer;
    auto controller = controllerFor(peer);
    NotificationRecorder recorder(*controller);
    LogCapture log;

    auto request = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/twice"));
    request->start();
    request->start();
    ASSERT_TRUE(waitUntil([&] { return request->finished(); }));
    // Leaves time for a second request to reach the peer or a second notification to be posted, if
    // the repeated start had caused one.
    spin(100);
    // Starting again after the end is refused as well, not only while the request is under way.
    request->start();

    EXPECT_EQ(peer.requestCount(), 1);
    EXPECT_EQ(recorder.count(QStringLiteral("PathRequestDone")), 1);
    // Three starts give two lines, one for each start after the first.
    EXPECT_EQ(log.lines(), (QStringList{"[PathRequest start] called twice", "[PathRequest start] called twice"}));
}

TEST(LMAbstractAPIRequest, QueueKeepsAStartedRequestAliveUntilItEnds)
{
    LoopbackHttpPeer peer;
    peer.setDefaultReply(Reply::held(Reply::ok("late")));
    auto controller = controllerFor(peer);
    NotificationRecorder recorder(*controller);

    // The weak pointer watches the request without owning it. When the block below ends, the
    // test's only strong reference is gone, so anything that still holds the request is the
    // program's own.
    std::weak_ptr<LMAbstractAPIRequest> watch;
    {
        auto request = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/kept"));
        watch = request;
        controller->sendRequest(request);
    }
    ASSERT_TRUE(peer.waitForRequests(1));
    EXPECT_FALSE(watch.expired());
    peer.releaseNext();
    ASSERT_TRUE(waitUntil([&] { return recorder.count(QStringLiteral("PathRequestDone")) == 1; }));
    // Waited for separately, because the notification is posted before the queue has dropped its
    // reference.
    EXPECT_TRUE(waitUntil([&] { return watch.expired(); })) << "the queue lets go once the slot is freed";
}

TEST(LMAbstractAPIRequest, MisuseRaisesNamedExceptions)
{
    // Runs the action and compares name and reason. An action that raises nothing is reported as a
    // failure, while an exception of another type leaves the lambda and fails the whole test.
    auto expectRaise = [](const std::function<void()>& action, const QString& name, const QString& reason) {
        try {
            action();
            ADD_FAILURE() << "nothing raised, expected " << name.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.name(), name);
            EXPECT_EQ(e.reason(), reason);
        }
    };
    expectRaise([] { LMAbstractAPIRequest request; }, QStringLiteral("LMNoControllerError"),
                QStringLiteral("Cannot initialize API request without a controller"));
    expectRaise([] { LMAbstractAPIRequest::create<PathRequest>(nullptr, QStringLiteral("/")); },
                QStringLiteral("LMNoControllerError"), QStringLiteral("Cannot initialize API request without a controller"));
    expectRaise([] { LMAbstractAPIController::create<LMAbstractAPIController>(QStringLiteral("k")); },
                Exception::InternalInconsistency, QStringLiteral("You must override defaultBaseURL in a subclass"));
    // The controller needs some address, but nothing is sent to it: the raise comes when the
    // request has to be prepared.
    expectRaise([] {
        PeerController::nextBaseURL = QStringLiteral("http://127.0.0.1:9");
        auto controller = LMAbstractAPIController::create<PeerController>(QStringLiteral("k"));
        LMAbstractAPIRequest::create<LMAbstractAPIRequest>(controller)->start();
    }, Exception::InternalInconsistency, QStringLiteral("You must override prepareRequest in a subclass"));
}

TEST(LMAbstractAPIRequest, ControllerCopyHasTheKeyAndClassButNotTheFlags)
{
    PeerController::nextBaseURL = QStringLiteral("http://127.0.0.1:1/a");
    auto controller = LMAbstractAPIController::create<PeerController>(QStringLiteral("KEY"));
    controller->setDebug(true);
    controller->setSynchronous(true);
    // Changed after creation to tell the two possible sources of the copy's address apart.
    controller->setBaseURL(QStringLiteral("http://127.0.0.1:1/changed"));

    const auto copy = controller->copy();
    ASSERT_TRUE(std::dynamic_pointer_cast<PeerController>(copy));
    EXPECT_NE(copy, controller);
    EXPECT_EQ(copy->apiKey(), "KEY");
    // The copy asks its class for the default address again, so it ends in "/a" although the
    // original now points to "/changed".
    EXPECT_EQ(copy->baseURL(), "http://127.0.0.1:1/a");
    EXPECT_FALSE(copy->debug());
    EXPECT_FALSE(copy->synchronous());
}

// Every way a request can fail ends in one finished notification with "success" NO, the status
// the observers read, a log line without the URL's key, and a freed queue slot.
TEST(LMAbstractAPIRequest, FailuresEndWithTheirStatusAndFreeTheSlot)
{
    // With refused set, the request goes to a closed port instead of the peer. An empty
    // acceptEncoding leaves the header out, see PathRequest::prepareRequest().
    struct Case {
        const char* name;
        Reply reply;
        int expectedStatus;
        bool refused = false;
        QByteArray acceptEncoding = {};
    };
    const QByteArray big(2000, 'x');
    // Sizes are chosen around the limit of 1000 bytes set below: 2000 bytes really sent, 5000 only
    // announced with 2 sent, and 1,048,576 after inflating. The corrupt body has the two gzip
    // magic bytes and a correct length of 6, so only the inflating can fail. The truncated one
    // announces 50 bytes and delivers 9. Only the time-out has a status of its own, 5; the others
    // end as 3.
    const Case cases[] = {
        {"404", Reply::withStatus(404, "missing"), 3},
        {"500 with a body", Reply::withStatus(500, "boom"), 3},
        {"closed without an answer", Reply::close(), 3},
        {"refused", Reply::ok("never"), 3, true},
        {"time-out", Reply::stall(), 5},
        {"reply over the limit", Reply::ok(big), 3},
        {"announced length over the limit", Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nxx"), 3},
        {"inflated reply over the limit", Reply::ok(QByteArray(1 << 20, '\0')).gzipped(), 3, false, "gzip"},
        {"corrupt gzip", Reply::raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 6\r\n\r\n\x1f\x8bjunk"), 3, false, "gzip"},
        {"truncated body", Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nonly this"), 3},
    };
    // Half a second keeps the stalled case short. Both overrides have to be in place before the
    // first request is sent.
    BuildSettings::setOverride(settings::RequestTimeoutSeconds, QStringLiteral("0.5"));
    BuildSettings::setOverride(settings::ReplyLimitBytes, QStringLiteral("1000"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpPeer peer;
        peer.setDefaultReply(c.reply);
        auto controller = controllerFor(peer);
        // Replaces the address that controllerFor() has just set, so the peer of this pass is
        // never asked.
        if (c.refused) {
            controller->setBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpPeer::closedPort()));
        }
        NotificationRecorder recorder(*controller);
        LogCapture log;

        auto request = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/fail?api_key=SECRETKEY"));
        request->acceptEncoding = c.acceptEncoding;
        controller->sendRequest(request);
        ASSERT_TRUE(waitUntil([&] { return recorder.count(QStringLiteral("PathRequestDone")) > 0; }, 10000));
        // Gives a duplicate notification time to arrive and the queue time to free the slot,
        // before both are counted.
        spin(20);

        EXPECT_EQ(recorder.count(QStringLiteral("PathRequestDone")), 1);
        EXPECT_EQ(recorder.names().last(), "PeerDidReceive");
        const QVariantMap result = recorder.last(QStringLiteral("PathRequestDone"));
        EXPECT_EQ(result.value(Result::StatusKey), QVariant(c.expectedStatus));
        EXPECT_EQ(result.value(Result::SuccessKey), QVariant(false));
        EXPECT_EQ(request->state(), c.expectedStatus);
        // The state is 3 for most of these failures, just as for a good reply, so success has to
        // be read from here or from SuccessKey.
        EXPECT_FALSE(request->successful());
        ASSERT_TRUE(request->error().has_value());
        EXPECT_EQ(log.count(QStringLiteral("Connection failed! Error - ")), 1) << log.lines().join('\n').toStdString();
        // The request's address contains this key, so a log line that quoted the full URL would be
        // caught.
        EXPECT_EQ(log.count(QStringLiteral("SECRETKEY")), 0) << log.lines().join('\n').toStdString();
        // Checked in each pass, since a slot that stayed taken would also hold up the cases after
        // it.
        EXPECT_EQ(queue().countRequestsBeingProcessed(), 0u);
    }
}

TEST(LMAbstractAPIRequest, HttpErrorCarriesTheStatusAsCodeAndCancelsTheBody)
{
    LoopbackHttpPeer peer;
    peer.setDefaultReply(Reply::withStatus(404, "not here"));
    auto controller = controllerFor(peer);
    LogCapture log;
    auto request = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/nothing"));
    controller->sendRequest(request);
    ASSERT_TRUE(waitUntil([&] { return request->state() == LMAbstractAPIRequest::Finished; }));
    EXPECT_EQ(request->error()->domain(), LMError::URLErrorDomain);
    EXPECT_EQ(request->error()->code(), 404);
    EXPECT_EQ(request->error()->localizedDescription(), "Server returned status code 404");
    EXPECT_EQ(log.lines(), QStringList{"Connection failed! Error - Server returned status code 404"});
    // The peer did send "not here", but the error status ends the request before the body is
    // stored.
    EXPECT_TRUE(request->buffer().isEmpty());
}

// Qt's errors reach the observers as the three states they tell apart.
TEST(LMAbstractAPIRequest, NetworkErrorsMapToNotConnectedTimedOutOrFinished)
{
    // Status 4 stands for not connected, 5 for timed out and 3 for finished, which takes in the
    // remaining errors listed.
    const struct {
        QNetworkReply::NetworkError qt;
        int status;
    } cases[] = {
        {QNetworkReply::UnknownNetworkError, 4}, // no route, network unreachable
        {QNetworkReply::TemporaryNetworkFailureError, 4},
        {QNetworkReply::TimeoutError, 5},
        {QNetworkReply::ConnectionRefusedError, 3},
        {QNetworkReply::HostNotFoundError, 3},
        {QNetworkReply::RemoteHostClosedError, 3},
        {QNetworkReply::ProtocolFailure, 3},
    };
    PeerController::nextBaseURL = QStringLiteral("http://127.0.0.1:9");
    auto controller = LMAbstractAPIController::create<PeerController>(QStringLiteral("k"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qt);
        auto request = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/"));
        // Calls the failure callback directly, without a connection or a start. The Qt error is
        // first turned into an error code and the request then derives its status from that code,
        // so both steps are covered: TimeoutError has to come out as 5.
        request->connectionDidFailWithError(nullptr, LMError::urlError(LMURLConnection::errorCodeForNetworkError(c.qt), "x"));
        EXPECT_EQ(request->resultDict().value(Result::StatusKey), QVariant(c.status));
        EXPECT_EQ(request->resultDict().value(Result::SuccessKey), QVariant(false));
    }
}

TEST(LMAbstractAPIRequest, GzipBodyIsInflatedWhenTheRequestAskedForIt)
{
    LoopbackHttpPeer peer;
    peer.setDefaultReply(Reply::ok("<r>packed</r>").gzipped());
    auto controller = controllerFor(peer);
    auto request = LMAbstractAPIRequest::create<PathRequest>(controller, QStringLiteral("/gz"));
    // Set before sending, because prepareRequest() copies it into the header.
    request->acceptEncoding = "gzip";
    controller->sendRequest(request);
    ASSERT_TRUE(waitUntil([&] { return request->finished(); }));
    EXPECT_TRUE(request->successful());
    EXPECT_EQ(request->buffer(), "<r>packed</r>");
    // Shows that the peer was really asked for gzip, as it would send the packed body in either
    // case.
    EXPECT_EQ(peer.requests()[0].header("Accept-Encoding"), "gzip");
}

TEST(LMAbstractAPIRequest, DebugKeepsTheReplyAndSynchronousRunsOutsideTheQueue)
{
    LoopbackHttpPeer peer;
    // The bytes C3 A9 are "é" in UTF-8. They check that the stored reply is decoded as UTF-8, not
    // byte by byte.
    peer.setDefaultReply(Reply::ok("caf\xc3\xa9"));
    auto controller = controllerFor(peer);
    controller->setDebug(true);
    controller->setSynchronous(true);
    NotificationRecorder recorder(*controller);

    auto request = LMAbstractAPIRequest::create<UnnamedRequest>(controller, QStringLiteral("/sync"));
    controller->sendRequest(request);
    // There is no wait before this line on purpose: sendRequest() itself must not return before
    // the end.
    EXPECT_TRUE(request->finished()) << "a synchronous request has ended when start returns";
    EXPECT_EQ(queue().countRequestsBeingProcessed() + queue().countPendingRequests(), 0u);
    // Same order as for a queued request.
    EXPECT_EQ(recorder.names(), (QStringList{"PeerWillSend", "UnnamedRequestFinished", "PeerDidReceive"}));
    EXPECT_EQ(request->resultDict().value(Result::ResponseKey), QVariant(QStringLiteral("café")));
}

TEST(LMError, QtErrorTextsLoseTheQueriesOfTheirURLs)
{
    // Each URL is cut back to scheme, host, port and path, and the words around it stay. In the
    // first text "?api_key=K&name=Air" goes, up to the space before the dash. The second shows
    // that user name, password and fragment go as well, and that every URL in a text is treated. A
    // text without a URL comes back unchanged.
    const struct {
        QString qt;
        QString logged;
    } cases[] = {
        {"Error transferring http://127.0.0.1:8765/api/v4/artist/similar?api_key=K&name=Air - server replied: Not Found",
         "Error transferring http://127.0.0.1:8765/api/v4/artist/similar - server replied: Not Found"},
        {"Host http://user:pw@h.invalid/x?k=1#f and https://a.invalid/?k=2 failed", "Host http://h.invalid/x and https://a.invalid/ failed"},
        {"Connection refused", "Connection refused"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LMError::withoutURLQueries(c.qt), c.logged);
    }
}
