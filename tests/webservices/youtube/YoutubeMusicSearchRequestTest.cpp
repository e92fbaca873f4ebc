/*
 * Tests the video search against a loopback HTTP peer that plays back canned replies, and its feed
 * parser directly on byte strings. The fixture redirects the base address in the build settings to
 * the peer; a search then runs from request to reply to one call on a recording delegate, which
 * the test inspects. The peer's default reply and the delegate's counter persist between searches,
 * so a test that searches repeatedly resets them itself. Further tests cover when a request must
 * stay silent and how addresses and view counts are read.
 */
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"
#include "webservices/youtube/YoutubeMusicSearchRequest.h"
#include "webservices/youtube/YoutubeMusicSearchRequestDelegate.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace lumora;
using namespace lumora::test;

namespace {

// Entries as the video feed writes them. E1 comes in Flash only; E2 also in format 1, with
// two thumbnails and its title after them; E3 has no views; E4 no statistics; E5 plays over
// RTSP; E6 is written in capitals and counts more views than 32 bits hold.
const QByteArray kFeed = R"(<?xml version='1.0' encoding='UTF-8'?>
<feed xmlns='http://www.w3.org/2005/Atom' xmlns:media='http://search.yahoo.com/mrss/'
      xmlns:yt='http://gdata.youtube.com/schemas/2007' xmlns:gd='http://schemas.google.com/g/2005'>
 <title>Videos matching: Fox</title>
 <entry>
  <title>E1</title>
  <link rel='alternate' type='text/html' href='http://video.test/watch?v=e1'/>
  <media:group>
   <media:content url='http://video.test/v/e1?f=videos&amp;app=youtube_gdata' isDefault='true' yt:format='5'/>
   <media:thumbnail url='http://video.test/vi/e1/0.jpg'/>
   <media:title>E1</media:title>
  </media:group>
  <yt:statistics favoriteCount='1' viewCount='10'/>
 </entry>
 <entry>
  <yt:statistics viewCount='12345'/>
  <link rel='alternate' href='http://video.test/watch?v=e2'/>
  <link rel='related' href='http://video.test/related/e2'/>
  <media:group>
   <media:content url='http://video.test/v/e2?version=3&amp;f=videos&amp;app=youtube_gdata' isDefault='true' yt:format='5'/>
   <media:content url='rtsp://video.test/e2.3gp' yt:format='1'/>
   <media:thumbnail url='http://video.test/vi/e2/0.jpg'/>
   <media:thumbnail url='http://video.test/vi/e2/1.jpg'/>
   <media:title type='plain'>E2 &amp; friends</media:title>
  </media:group>
 </entry>
 <entry>
  <link rel='alternate' href='http://video.test/watch?v=e3'/>
  <media:group>
   <media:content url='http://video.test/v/e3' isDefault='true' yt:format='6'/>
   <media:thumbnail url='http://video.test/vi/e3/0.jpg'/>
  </media:group>
  <yt:statistics viewCount='0'/>
 </entry>
 <entry>
  <link rel='alternate' href='http://video.test/watch?v=e4'/>
  <media:group>
   <media:content url='http://video.test/v/e4' isDefault='true' yt:format='6'/>
   <media:thumbnail url='http://video.test/vi/e4/0.jpg'/>
  </media:group>
 </entry>
 <entry>
  <link rel='alternate' href='http://video.test/watch?v=e5'/>
  <media:group>
   <media:content url='rtsp://video.test/e5.3gp' isDefault='true' yt:format='1'/>
   <media:thumbnail url='http://video.test/vi/e5/0.jpg'/>
  </media:group>
  <yt:statistics viewCount='99'/>
 </entry>
 <ENTRY>
  <LINK REL='x' href='http://video.test/earlier'/>
  <LINK rel='ALTERNATE' href='http://video.test/watch?v=e6-first'/>
  <Link rel='Alternate' href='https://video.test/watch?v=e6'/>
  <MEDIA:GROUP>
   <Media:Title>E6</Media:Title>
   <MEDIA:CONTENT url='https://video.test/v/e6' isDefault='TRUE' yt:format='6'/>
   <media:thumbnail url='https://video.test/vi/e6/0.jpg'/>
  </MEDIA:GROUP>
  <YT:STATISTICS viewCount='9876543210'/>
 </ENTRY>
</feed>
)";

// Counts successes and failures in the same counter, so calls == 1 proves that a request reported
// once and not both ways. The list is copied, which lets a test read it after the request is gone.
class RecordingDelegate : public YoutubeMusicSearchRequestDelegate {
public:
    void youtubeVideosReceived(YoutubeMusicSearchRequest* request, const YoutubeVideoList& videos, const QString& xml) override
    {
        ++calls;
        lastRequest = request;
        received = videos;
        feedText = xml;
    }
    void youtubeVideosFailed(YoutubeMusicSearchRequest* request, const QString& message) override
    {
        ++calls;
        lastRequest = request;
        failure = message;
    }

    int calls = 0;
    YoutubeMusicSearchRequest* lastRequest = nullptr;
    YoutubeVideoList received;
    QString feedText;
    QString failure;
};

class YoutubeSearch : public ::testing::Test {
protected:
    // Overrides are shared through static functions, so TearDown must clear them or the address of
    // a dead peer would reach later tests.
    void SetUp() override { BuildSettings::setOverride(settings::YoutubeBaseUrl, peer.url(QString())); }
    void TearDown() override { BuildSettings::clearOverrides(); }

    // Searches for the name and waits for the one report.
    void searchFor(const QString& name)
    {
        request = std::make_unique<YoutubeMusicSearchRequest>();
        request->setDelegate(&delegate);
        request->search(name);
        // Returns at once when calls is already above zero, so a test that searches again must
        // first reset the delegate. A failed assertion here leaves only this helper, not the test.
        ASSERT_TRUE(waitUntil([&] { return delegate.calls > 0; }));
    }

    // Destroyed in reverse order: the request first, then the delegate it holds a pointer to, then
    // the peer it talks to.
    LoopbackHttpPeer peer;
    RecordingDelegate delegate;
    std::unique_ptr<YoutubeMusicSearchRequest> request;
};

QStringList titles(const YoutubeVideoList& videos)
{
    QStringList out;
    for (const YoutubeVideoPtr& video : videos) {
        out << video->title();
    }
    return out;
}

TEST_F(YoutubeSearch, KeepsOnlyVideosThatCanBeShownAndPlayedInFeedOrder)
{
    peer.setDefaultReply(LoopbackHttpPeer::Reply::ok(kFeed, "application/atom+xml; charset=UTF-8"));
    searchFor(QStringLiteral("Fox"));
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(delegate.lastRequest, request.get());
    EXPECT_EQ(delegate.feedText, QString::fromUtf8(kFeed));
    // E1 offers format 5 alone and is missing here, while E2 has format 1 beside it and stays. The
    // escaped ampersand in the title arrives decoded.
    ASSERT_EQ(titles(delegate.received), (QStringList{QStringLiteral("E2 & friends"), QStringLiteral("E6")}));

    const YoutubeVideo& e2 = *delegate.received.at(0);
    EXPECT_EQ(e2.url(), QStringLiteral("http://video.test/v/e2?version=3&f=videos&app=youtube_gdata"));
    EXPECT_EQ(e2.cleanUrl(), QStringLiteral("http://video.test/v/e2"));
    // The related link that follows must not replace the alternate one.
    EXPECT_EQ(e2.directUrl(), QStringLiteral("http://video.test/watch?v=e2"));
    EXPECT_EQ(e2.thumbnailUrl(), QStringLiteral("http://video.test/vi/e2/0.jpg"));
    EXPECT_EQ(e2.playCount(), 12345);
    EXPECT_TRUE(e2.nonFlashFile());

    const YoutubeVideo& e6 = *delegate.received.at(1);
    // Element names and the rel value match in any case, and of the two alternate links the later
    // one wins.
    EXPECT_EQ(e6.directUrl(), QStringLiteral("https://video.test/watch?v=e6"));
    EXPECT_EQ(e6.url(), QStringLiteral("https://video.test/v/e6"));
    // Above 4294967295, the largest unsigned 32-bit value, so a count squeezed into 32 bits would
    // fail here.
    EXPECT_EQ(e6.playCount(), Q_INT64_C(9876543210));
}

TEST_F(YoutubeSearch, SendsTheArtistAsOneEncodedQueryValue)
{
    peer.setDefaultReply(LoopbackHttpPeer::Reply::ok("<feed xmlns='http://www.w3.org/2005/Atom'/>"));
    searchFor(QStringLiteral("AC/DC & Friends #1"));
    ASSERT_EQ(peer.requestCount(), 1);
    const http::HttpRequest& sent = peer.requests().first();
    EXPECT_EQ(sent.method, "GET");
    // A bare ampersand would end q early and a bare # would start a fragment, so the two go out as
    // %26 and %23; the slash and the spaces are encoded as well.
    EXPECT_EQ(sent.target, "/feeds/api/videos?q=AC%2FDC%20%26%20Friends%20%231&category=Music&v=2&max-results=25");
    // The target has no host, so one is put in front to make it parse as a URL. The query stays
    // encoded until it is split, or the %26 would turn into a separator.
    const QUrlQuery query(QUrl::fromEncoded("http://h" + sent.target).query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("AC/DC & Friends #1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("category")), QStringLiteral("Music"));
    // A feed without usable entries is an empty success.
    EXPECT_TRUE(delegate.failure.isNull());
    EXPECT_TRUE(delegate.received.isEmpty());
}

TEST_F(YoutubeSearch, ReportsEveryFailureOnceWithItsText)
{
    struct Case {
        const char* name;
        LoopbackHttpPeer::Reply reply;
        QString expected;
    };
    const QString statusText = QStringLiteral("The video search answered with status 503.");
    // An empty body is no well-formed document, so it fails like broken XML instead of giving an
    // empty list.
    const Case cases[] = {
        {"not XML", LoopbackHttpPeer::Reply::ok("<feed><entry>"), YoutubeMusicSearchRequest::ParseFailedMessage},
        {"empty body", LoopbackHttpPeer::Reply::ok(""), YoutubeMusicSearchRequest::ParseFailedMessage},
        // A well-formed error page is still an error, not a feed without videos.
        {"error status", LoopbackHttpPeer::Reply::withStatus(503, "<feed xmlns='http://www.w3.org/2005/Atom'/>"), statusText},
        {"closed", LoopbackHttpPeer::Reply::close(), YoutubeMusicSearchRequest::ConnectionFailedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the count left by the previous case, since searchFor() would otherwise return
        // before the new answer came.
        delegate = RecordingDelegate();
        peer.setDefaultReply(c.reply);
        searchFor(QStringLiteral("Fox"));
        spin(50);
        EXPECT_EQ(delegate.calls, 1);
        EXPECT_EQ(delegate.failure, c.expected);
        EXPECT_TRUE(delegate.received.isEmpty());
    }

    // Nothing listens on this port, so the connection fails before any HTTP is exchanged; the text
    // is the same as for a peer that hangs up.
    delegate = RecordingDelegate();
    BuildSettings::setOverride(settings::YoutubeBaseUrl, QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpPeer::closedPort()));
    searchFor(QStringLiteral("Fox"));
    EXPECT_EQ(delegate.failure, YoutubeMusicSearchRequest::ConnectionFailedMessage);
}

TEST_F(YoutubeSearch, ARequestWhoseOwnerLetGoNeverReports)
{
    // The reply is held back so that the test decides when it arrives, after the delegate or the
    // request is gone.
    peer.setDefaultReply(LoopbackHttpPeer::Reply::held(LoopbackHttpPeer::Reply::ok(kFeed)));

    // Delegate cleared while the reply is on its way.
    auto cleared = std::make_unique<YoutubeMusicSearchRequest>();
    cleared->setDelegate(&delegate);
    cleared->search(QStringLiteral("Fox"));
    ASSERT_TRUE(peer.waitForRequests(1));
    cleared->setDelegate(nullptr);
    peer.releaseAll();
    spin(200);
    EXPECT_EQ(delegate.calls, 0);

    // Request torn down while it runs: the connection goes with it.
    auto dropped = std::make_unique<YoutubeMusicSearchRequest>();
    dropped->setDelegate(&delegate);
    dropped->search(QStringLiteral("Fox"));
    // Waits for 2 because the peer still counts the first request.
    ASSERT_TRUE(peer.waitForRequests(2));
    dropped.reset();
    peer.releaseAll();
    spin(200);
    EXPECT_EQ(delegate.calls, 0);
}

TEST_F(YoutubeSearch, ARequestMayBeDroppedFromInsideItsReport)
{
    peer.setDefaultReply(LoopbackHttpPeer::Reply::ok(kFeed));
    // Destroys the request while its own call to the delegate is still on the stack, so the code
    // after that call may not touch the request any more.
    struct DroppingDelegate : RecordingDelegate {
        std::unique_ptr<YoutubeMusicSearchRequest>* owner = nullptr;
        void youtubeVideosReceived(YoutubeMusicSearchRequest* r, const YoutubeVideoList& v, const QString& x) override
        {
            // Recorded before the reset, as r no longer exists after it and v and x may go with
            // it.
            RecordingDelegate::youtubeVideosReceived(r, v, x);
            owner->reset();
        }
    } dropping;
    request = std::make_unique<YoutubeMusicSearchRequest>();
    dropping.owner = &request;
    request->setDelegate(&dropping);
    request->search(QStringLiteral("Fox"));
    ASSERT_TRUE(waitUntil([&] { return dropping.calls > 0; }));
    spin(50);
    EXPECT_EQ(dropping.calls, 1);
    EXPECT_EQ(dropping.received.size(), 2);
}

TEST(YoutubeFeed, ReadsTheFeedsAddressesAndCountsWithCare)
{
    const auto feedOf = [](const QByteArray& entry) {
        return "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:media='http://search.yahoo.com/mrss/' "
               "xmlns:yt='http://gdata.youtube.com/schemas/2007'><entry>" + entry + "</entry></feed>";
    };
    // Builds an otherwise complete entry, so that each row below spoils or varies a single value.
    const auto entry = [](const QByteArray& url, const QByteArray& watch, const QByteArray& thumb, const QByteArray& views) {
        return "<link rel='alternate' href='" + watch + "'/><media:group><media:content url='" + url
            + "' isDefault='true' yt:format='6'/><media:thumbnail url='" + thumb + "'/><media:title>T</media:title>"
              "</media:group><yt:statistics viewCount='" + views + "'/>";
    };
    struct Case {
        const char* name;
        QByteArray entry;
        bool kept;
        qint64 playCount;
    };
    const QByteArray url = "http://v.test/v/1", watch = "http://v.test/watch?v=1", thumb = "http://v.test/1.jpg";
    // The scheme is compared as a whole, which is why httpx is refused, and an address without a
    // host is refused as well. The digits are read after leading space up to the first other
    // character, so ' 17 views' gives 17; a value beyond 9223372036854775807 is held at that
    // limit. Where kept is false the play count is not compared.
    const Case cases[] = {
        {"plain", entry(url, watch, thumb, "42"), true, 42},
        {"watch page on another scheme", entry(url, "javascript:alert(1)", thumb, "42"), false, 42},
        {"watch page of the file system", entry(url, "file:///etc/passwd", thumb, "42"), false, 42},
        {"player on a scheme that only starts like http", entry("httpx://v.test/v/1", watch, thumb, "42"), false, 42},
        {"player without a host", entry("http:///v/1", watch, thumb, "42"), false, 42},
        {"thumbnail not on the web", entry(url, watch, "file:///tmp/1.jpg", "42"), false, 42},
        {"views past 64 bits stay at the largest count", entry(url, watch, thumb, "99999999999999999999999"), true,
         std::numeric_limits<qint64>::max()},
        {"views read up to the first non-digit", entry(url, watch, thumb, " 17 views"), true, 17},
        {"negative views", entry(url, watch, thumb, "-5"), false, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No value would mean that the feed could not be parsed; an empty list means that it was
        // parsed and no entry qualified.
        const std::optional<YoutubeVideoList> videos = YoutubeMusicSearchRequest::videosFromFeed(feedOf(c.entry));
        ASSERT_TRUE(videos.has_value());
        ASSERT_EQ(videos->size(), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(videos->first()->playCount(), c.playCount);
        }
    }
    // Entities are not expanded, and nothing is fetched for a DTD.
    const QByteArray withEntity = "<?xml version='1.0'?><!DOCTYPE feed [<!ENTITY x SYSTEM 'file:///etc/hostname'>]>"
                                  "<feed>" + QByteArray("<entry>&x;</entry>") + "</feed>";
    // The document still parses; its entry holds just the unexpanded reference, with no link or
    // media, and so yields no video.
    const std::optional<YoutubeVideoList> quiet = YoutubeMusicSearchRequest::videosFromFeed(withEntity);
    ASSERT_TRUE(quiet.has_value());
    EXPECT_TRUE(quiet->isEmpty());
}

TEST(YoutubeVideoAddress, CleanUrlDropsOnlyTheFeedsTrailingMarker)
{
    // A query that ends in the feed's marker is cut off whole, so version=3 goes too. With x=1
    // after the marker the address stays as it is, and a null address stays empty.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("http://v.test/v/1?f=videos&app=youtube_gdata"), QStringLiteral("http://v.test/v/1")},
        {QStringLiteral("http://v.test/v/1?version=3&f=videos&app=youtube_gdata"), QStringLiteral("http://v.test/v/1")},
        {QStringLiteral("http://v.test/v/1?f=videos&app=youtube_gdata&x=1"), QStringLiteral("http://v.test/v/1?f=videos&app=youtube_gdata&x=1")},
        {QStringLiteral("http://v.test/v/1"), QStringLiteral("http://v.test/v/1")},
        {QString(), QString()},
    };
    for (const auto& [url, clean] : cases) {
        YoutubeVideo video;
        video.setUrl(url);
        EXPECT_EQ(video.cleanUrl(), clean) << url.toStdString();
    }
}

} // namespace
