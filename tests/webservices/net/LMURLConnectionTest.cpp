#include "platform/BuildSettingKeys.h"
#include "webservices/net/LMURLConnection.h"

#include "platform/BuildSettings.h"
#include "platform/ReachabilityFlagSource.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"
#include "webservices/net/LMURLConnectionDelegate.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace lumora;
using namespace lumora::test;
using Reply = LoopbackHttpPeer::Reply;

namespace {

// What one connection told its delegate.
class RecordingDelegate : public LMURLConnectionDelegate {
public:
    void connectionDidReceiveResponse(LMURLConnection*, const LMURLResponse& r) override
    {
        response = r;
        ++responses;
    }
    void connectionDidReceiveData(LMURLConnection*, const QByteArray& d) override { data += d; }
    void connectionDidFinishLoading(LMURLConnection*) override { finished = true; }
    void connectionDidFailWithError(LMURLConnection*, const LMError& e) override { error = e; }

    bool ended() const { return finished || error.has_value(); }

    LMURLResponse response;
    int responses = 0;
    QByteArray data;
    bool finished = false;
    std::optional<LMError> error;
};

// The routing table as the test wants it: a default route or none.
class FixedFlagSource : public ReachabilityFlagSource {
public:
    explicit FixedFlagSource(bool reachable)
        : reachable_(reachable)
    {
        ReachabilityFlagSource::setShared(this);
    }
    ~FixedFlagSource() override { ReachabilityFlagSource::setShared(nullptr); }

    std::optional<ReachabilityFlags> flagsFor(const ReachabilityTarget&) const override
    {
        return reachable_ ? ReachabilityFlagReachable : ReachabilityFlags(0);
    }

private:
    bool reachable_;
};

// Build settings changed by a test are restored whichever way it ends.
struct SettingsReset {
    ~SettingsReset() { BuildSettings::clearOverrides(); }
};

struct Exchange {
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::unique_ptr<LMURLConnection> connection;

    explicit Exchange(const QString& url)
        : connection(std::make_unique<LMURLConnection>(LMURLRequest(QUrl(url)), delegate))
    {
        connection->start();
    }
};

} // namespace

// A server's error status is a response like any other: the delegate sees the status and the
// body and decides what it means.
TEST(LMURLConnection, ErrorStatusesAreResponsesWithTheirBodies)
{
    for (int status : {400, 401, 403, 404, 405, 409, 410, 418, 422, 429, 500, 501, 502, 503, 504}) {
        SCOPED_TRACE(status);
        LoopbackHttpPeer peer;
        peer.setDefaultReply(Reply::withStatus(status, "why: " + QByteArray::number(status)));
        Exchange exchange(peer.url(QStringLiteral("/page")));
        ASSERT_TRUE(waitUntil([&] { return exchange.delegate->ended(); }));
        EXPECT_FALSE(exchange.delegate->error.has_value())
            << exchange.delegate->error.value_or(LMError()).localizedDescription().toStdString();
        EXPECT_TRUE(exchange.delegate->finished);
        EXPECT_EQ(exchange.delegate->responses, 1);
        EXPECT_EQ(exchange.delegate->response.statusCode, status);
        EXPECT_EQ(exchange.delegate->data, "why: " + QByteArray::number(status));
    }
}

// A name that cannot be looked up, or a host that refuses, is the network's absence when the
// routing table has no way out, and a plain failure when it has.
TEST(LMURLConnection, LookupAndConnectFailuresWithoutANetworkAreNoInternetConnection)
{
    // ".invalid" never resolves (RFC 6761), with or without a network.
    const QString unresolvable = QStringLiteral("http://lumora-offline.invalid:%1/").arg(LoopbackHttpPeer::closedPort());
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackHttpPeer::closedPort());
    const struct {
        const char* name;
        QString url;
        bool reachable;
        int code;
    } cases[] = {
        {"lookup, offline", unresolvable, false, LMURLErrorNotConnectedToInternet},
        {"connect, offline", refused, false, LMURLErrorNotConnectedToInternet},
        {"lookup, online", unresolvable, true, LMURLErrorCannotFindHost},
        {"connect, online", refused, true, LMURLErrorCannotConnectToHost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixedFlagSource flags(c.reachable);
        Exchange exchange(c.url);
        ASSERT_TRUE(waitUntil([&] { return exchange.delegate->ended(); }, 20000));
        ASSERT_TRUE(exchange.delegate->error.has_value());
        EXPECT_EQ(exchange.delegate->error->domain(), LMError::URLErrorDomain);
        EXPECT_EQ(exchange.delegate->error->code(), c.code);
    }
}

// Qt works on six exchanges with one host at a time. The clock of the seventh and the eighth
// of a burst starts when their own exchange does, not while they wait for one of the six.
TEST(LMURLConnection, TheTimeOutCountsOnlyTheRequestsOwnExchange)
{
    constexpr int kBurst = 8;
    // Between one and two answer times: the old clock ran out before the seventh's answer.
    constexpr int kAnswerAfterMs = 1500;
    SettingsReset reset;
    BuildSettings::setOverride(settings::RequestTimeoutSeconds, QStringLiteral("2.5"));
    LoopbackHttpPeer peer;
    peer.setDefaultReply(Reply::held(Reply::ok("slow")));
    // Each request is answered a fixed time after it reached the peer.
    int scheduled = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        while (scheduled < peer.requestCount()) {
            ++scheduled;
            const QByteArray path = peer.requests().at(scheduled - 1).path();
            QTimer::singleShot(kAnswerAfterMs, [&peer, path] { peer.release(path); });
        }
    });
    watcher.start(5);

    std::vector<std::unique_ptr<Exchange>> burst;
    for (int i = 0; i < kBurst; ++i) {
        burst.push_back(std::make_unique<Exchange>(peer.url(QStringLiteral("/%1").arg(i))));
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(burst.begin(), burst.end(), [](const auto& e) { return e->delegate->ended(); });
    }, 20000));
    for (int i = 0; i < kBurst; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(burst[i]->delegate->finished)
            << burst[i]->delegate->error.value_or(LMError()).localizedDescription().toStdString();
        EXPECT_EQ(burst[i]->delegate->data, "slow");
    }
    EXPECT_EQ(peer.requestCount(), kBurst);
}

// A reply that keeps sending is not cut off at the time-out; one that goes silent is.
TEST(LMURLConnection, TheTimeOutIsAboutSilenceNotLength)
{
    SettingsReset reset;
    BuildSettings::setOverride(settings::RequestTimeoutSeconds, QStringLiteral("0.6"));
    // A server that writes the head at once and then one byte of the body every 0.3 s: 1.8 s
    // in all, three times the time-out.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket* client = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { client = server.nextPendingConnection(); });
    Exchange trickling(QStringLiteral("http://127.0.0.1:%1/trickle").arg(server.serverPort()));
    ASSERT_TRUE(waitUntil([&] { return client && client->bytesAvailable() > 0; }));
    client->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n");
    for (int i = 0; i < 6; ++i) {
        spin(300);
        client->write(QByteArray(1, char('a' + i)));
    }
    ASSERT_TRUE(waitUntil([&] { return trickling.delegate->ended(); }));
    EXPECT_TRUE(trickling.delegate->finished)
        << trickling.delegate->error.value_or(LMError()).localizedDescription().toStdString();
    EXPECT_EQ(trickling.delegate->data, "abcdef");

    LoopbackHttpPeer peer;
    peer.setDefaultReply(Reply::stall());
    Exchange silent(peer.url(QStringLiteral("/silent")));
    ASSERT_TRUE(waitUntil([&] { return silent.delegate->ended(); }, 5000));
    ASSERT_TRUE(silent.delegate->error.has_value());
    EXPECT_EQ(silent.delegate->error->code(), LMURLErrorTimedOut);
}
