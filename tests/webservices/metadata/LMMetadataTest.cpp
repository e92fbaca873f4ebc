/*
 * Drives metadata requests against local HTTP servers and checks what reaches the delegate:
 * progress fractions, the body, and completion or an error. A request test hands a recording
 * delegate to the code, calls waitUntil until an outcome has arrived, and only then reads the
 * recorded fields. Settings overrides are static state, so the fixture clears them after each
 * test. The RdioTrack test needs no network and checks only how a dictionary becomes a track.
 */
#include "webservices/metadata/LMMetadata.h"
#include "webservices/metadata/LMMetadataNetworkRequest.h"
#include "webservices/metadata/RdioTrack.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;
using namespace lumora::test;
using Reply = LoopbackHttpPeer::Reply;

namespace {

// Stores what the callbacks deliver and ignores which request called, so one instance should serve
// one request. Completion and error are kept apart, which lets a test tell how the request ended.
class RecordingDelegate : public LMMetadataNetworkRequestDelegate {
public:
    void metadataNetworkRequestError(LMMetadataNetworkRequest&, const LMError& e) override { error = e; }
    void metadataNetworkRequestProgress(LMMetadataNetworkRequest&, double value) override { progress.push_back(value); }
    void metadataNetworkRequestCompletedWithData(LMMetadataNetworkRequest&, const QByteArray& bytes) override
    {
        data = bytes;
        completed = true;
    }
    // True on either outcome, so a wait on it ends as soon as a request fails instead of running
    // out. The caller still has to check which outcome it was.
    bool done() const { return completed || error.has_value(); }

    std::vector<double> progress;
    QByteArray data;
    bool completed = false;
    std::optional<LMError> error;
};

class MetadataFixture : public ::testing::Test {
protected:
    // gtest runs this even after a failed ASSERT, so an override such as the 4096-byte reply limit
    // cannot leak into the next test.
    void TearDown() override { BuildSettings::clearOverrides(); }
};

} // namespace

TEST_F(MetadataFixture, ProgressOnlyWithAnAnnouncedLength)
{
    struct Case {
        const char* name;
        // Each head carries its own CRLF; the reply built below adds the blank line that ends the
        // header block.
        QByteArray head;
        QByteArray body;
        bool reportsProgress;
    };
    // Only a positive announced length gives a fraction. A length of 0 leaves nothing to divide
    // by, and without a length the total is unknown, so neither may report progress.
    const std::vector<Case> cases{
        {"length 1000", "Content-Length: 1000\r\n", QByteArray(1000, 'x'), true},
        {"length 0", "Content-Length: 0\r\n", {}, false},
        {"no length", "Connection: close\r\n", QByteArray(1000, 'y'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpPeer peer;
        peer.setDefaultReply(Reply::raw("HTTP/1.1 200 OK\r\n" + c.head + "\r\n" + c.body));
        auto delegate = std::make_shared<RecordingDelegate>();
        auto request = LMMetadataNetworkRequest::requestWithURL(QUrl(peer.url(QStringLiteral("/file"))), 7, delegate);
        EXPECT_EQ(request->type(), 7u);
        request.reset(); // it keeps itself alive until it ends
        ASSERT_TRUE(waitUntil([&] { return delegate->done(); }));
        EXPECT_TRUE(delegate->completed);
        EXPECT_EQ(delegate->data, c.body);
        if (c.reportsProgress) {
            // How many progress calls come depends on how the bytes arrive, so only the last value
            // is fixed: 1000 / 1000 = 1.0.
            ASSERT_FALSE(delegate->progress.empty());
            EXPECT_DOUBLE_EQ(delegate->progress.back(), 1.0);
        } else {
            EXPECT_TRUE(delegate->progress.empty());
        }
    }
}

TEST_F(MetadataFixture, ProgressHalfThenWhole)
{
    // The reply's two halves are written apart, the second once the first has been reported.
    QTcpServer server;
    // No port is given, so the system picks a free one, and serverPort() supplies it for the URL.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    auto delegate = std::make_shared<RecordingDelegate>();
    LMMetadataNetworkRequest::requestWithURL(QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(server.serverPort())), 7, delegate);
    ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }));
    // The socket is a child of the server. Being declared later, the unique_ptr deletes it first,
    // which takes it off the server's child list and prevents a double delete.
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    QByteArray request;
    // The request may arrive in pieces, so the reads are joined: a blank line split across two
    // reads would be missed if each were searched alone.
    ASSERT_TRUE(waitUntil([&] {
        request += socket->readAll();
        return request.contains("\r\n\r\n");
    }));
    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Type: application/octet-stream\r\n\r\n" + QByteArray(500, 'a'));
    // 500 of 1000 bytes gives 0.5. Sent together, the two halves could arrive as one read and
    // yield a single 1.0.
    ASSERT_TRUE(waitUntil([&] { return delegate->progress.size() == 1; }));
    socket->write(QByteArray(500, 'b'));
    ASSERT_TRUE(waitUntil([&] { return delegate->done(); }));
    // Comparing doubles for equality works here because 0.5 and 1.0 are both exact in binary.
    EXPECT_EQ(delegate->progress, (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(delegate->data, QByteArray(500, 'a') + QByteArray(500, 'b'));
}

TEST_F(MetadataFixture, ReplyBeyondTheCapEndsInAnError)
{
    // The body below is 10000 bytes, well past this limit, so the request must end in the length
    // error and never report completion.
    BuildSettings::setOverride(settings::ReplyLimitBytes, QStringLiteral("4096"));
    LoopbackHttpPeer peer;
    peer.setDefaultReply(Reply::ok(QByteArray(10000, 'x')));
    LogCapture log;
    auto delegate = std::make_shared<RecordingDelegate>();
    LMMetadataNetworkRequest::requestWithURL(QUrl(peer.url(QStringLiteral("/big?key=secret"))), 7, delegate);
    ASSERT_TRUE(waitUntil([&] { return delegate->done(); }));
    EXPECT_FALSE(delegate->completed);
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code(), LMURLErrorDataLengthExceedsMaximum);
    // The failure is logged once, and the query value of the URL must not show up in any captured
    // line.
    ASSERT_EQ(log.count(QStringLiteral("Network Request ")), 1);
    EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
}

TEST_F(MetadataFixture, TopTracksReachTheCallersDelegate)
{
    LoopbackHttpPeer peer;
    peer.setDefaultReply(Reply::xml("<response status=\"ok\"><tracks><track id=\"1\"/><track id=\"2\"/></tracks></response>"));
    BuildSettings::setOverride(settings::SevendigitalApiHost, peer.url(QStringLiteral("/7digital/")));
    LMMetadata metadata;
    // Repeated calls must return the same instance. The requests below go through a separate,
    // owned object.
    auto shared = LMMetadata::sharedMetadata();
    EXPECT_EQ(LMMetadata::sharedMetadata(), shared);

    auto owned = std::make_shared<LMMetadata>();
    auto delegate = std::make_shared<RecordingDelegate>();
    LogCapture log;
    owned->topTracksForSevenDigitalArtistID(1234, delegate);
    // Waits on completed rather than done(), so an error makes the wait run out and fails the test
    // here.
    ASSERT_TRUE(waitUntil([&] { return delegate->completed; }));
    ASSERT_EQ(peer.requestCount(), 1);
    // The path prefix of the overridden host is kept in front of the API path, and artist 1234
    // becomes artistid. The consumer key is read from the settings, so the expectation holds
    // whatever value is configured.
    EXPECT_EQ(peer.requests().at(0).target,
              "/7digital/1.2/artist/toptracks?artistid=1234&oauth_consumer_key=" + BuildSettings::value(settings::SevendigitalConsumerKey).toUtf8());
    EXPECT_EQ(peer.requests().at(0).header("Accept-Encoding"), "gzip,deflate");
    EXPECT_TRUE(delegate->data.contains("<track id=\"2\"/>"));
    // A well-formed reply logs nothing, so the single parsing error counted below can only come
    // from the second request.
    EXPECT_TRUE(log.lines().isEmpty());

    // A reply that is not XML is logged, and still handed on.
    peer.setDefaultReply(Reply::ok("not xml"));
    auto second = std::make_shared<RecordingDelegate>();
    owned->topTracksForSevenDigitalArtistID(1, second);
    ASSERT_TRUE(waitUntil([&] { return second->completed; }));
    EXPECT_EQ(log.count(QStringLiteral("Parsing Error: ")), 1);
}

TEST(RdioTrack, FromADictionary)
{
    const RdioTrack track = RdioTrack::fromDict({
        {QStringLiteral("name"), QStringLiteral("Song")},
        {QStringLiteral("album"), QStringLiteral("Record")},
        {QStringLiteral("artist"), QStringLiteral("Band")},
        {QStringLiteral("icon"), QStringLiteral("http://127.0.0.1/i.png")},
        {QStringLiteral("trackNum"), QStringLiteral("7")},
        {QStringLiteral("key"), QStringLiteral("t1")},
        {QStringLiteral("albumKey"), QStringLiteral("a1")},
        {QStringLiteral("isOnCompilation"), true},
    });
    EXPECT_EQ(track.name(), QStringLiteral("Song"));
    EXPECT_EQ(track.album(), QStringLiteral("Record"));
    EXPECT_EQ(track.artist(), QStringLiteral("Band"));
    EXPECT_EQ(track.iconUrl(), QStringLiteral("http://127.0.0.1/i.png"));
    // The dictionary holds the string "7", so fromDict or the getter has to turn it into a number.
    EXPECT_EQ(track.trackNum(), 7);
    EXPECT_EQ(track.key(), QStringLiteral("t1"));
    EXPECT_EQ(track.albumKey(), QStringLiteral("a1"));
    EXPECT_TRUE(track.isOnCompilation());
    // The first dictionary has no canStream entry, which reads as false; the string "true" counts
    // as true.
    EXPECT_FALSE(track.canStream());
    EXPECT_TRUE(RdioTrack::fromDict({{QStringLiteral("canStream"), QStringLiteral("true")}}).canStream());
}
