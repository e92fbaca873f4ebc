/*
 * Drives the Echo Nest controller against a loopback HTTP peer and checks its requests and the
 * notifications that answer them. The fixture points the service's base URL at the peer, creates
 * the controller and attaches a Recorder that keeps what the controller posts. A test sets the
 * peer's reply, calls a controller method, waits for the matching finished notification and reads
 * the parsed records, query, sender and success flag from its user info. Because replies come
 * asynchronously and the Recorder accumulates, tests that wait twice for the same notification
 * clear it or wait for a higher count. Later tests cover failures, interleaved replies and
 * lifetimes.
 */
#include "platform/BuildSettingKeys.h"
#include "webservices/echonest/ENAPIArtistSuggestRequest.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/echonest/ENArticle.h"
#include "webservices/echonest/ENArtistProfile.h"
#include "webservices/echonest/ENBiography.h"
#include "webservices/echonest/ENReview.h"
#include "webservices/echonest/ENSong.h"
#include "webservices/echonest/ENVideo.h"

#include "platform/BuildSettings.h"
#include "platform/Exception.h"
#include "platform/NotificationCenter.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"
#include "webservices/net/LMNSURLRequestQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace lumora {
namespace {

namespace Result = LMResultDictionary;
using test::LoopbackHttpPeer;
using Reply = LoopbackHttpPeer::Reply;

// The status block of a good reply. The failure cases below vary or repeat it to show when a reply
// no longer counts as successful.
const QByteArray success = "<status><version>4.2</version><code>0</code><message>Success</message></status>";

// Wraps the given elements in the service's envelope. Passing an empty status leaves the block out
// altogether, while leaving the argument out gives a successful one.
QByteArray response(const QByteArray& inner, const QByteArray& status = success)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response version=\"4.2\">" + status + inner + "</response>";
}

// Every notification the controller posts, in order.
class Recorder {
public:
    // Filters by the controller's notification object and not by name, so notifications of
    // different kinds land in one list and their relative order can be checked. The block keeps a
    // pointer to this Recorder, which therefore must not be copied or moved.
    explicit Recorder(const ENAPIController& controller)
        : observer_(NotificationCenter::defaultCenter().addObserver(QString(), controller.notificationObject(),
                                                                    [this](const Notification& n) { posted.push_back(n); }))
    {
    }
    // Returns copies in the order of posting, so the result stays as it is when further
    // notifications arrive or the list is cleared.
    std::vector<Notification> named(const QString& name) const
    {
        std::vector<Notification> found;
        for (const Notification& n : posted) {
            if (n.name == name) {
                found.push_back(n);
            }
        }
        return found;
    }
    // Waits for at least this many since the list was last cleared, so notifications that are
    // already there count too. The generous timeout is a limit for slow machines; a passing test
    // returns as soon as the count is reached.
    bool waitFor(const QString& name, std::size_t count = 1) const
    {
        return test::waitUntil([&] { return named(name).size() >= count; }, 30000);
    }
    // Gives an empty map when nothing was posted under the name, so checks on it fail in the
    // ordinary way instead of reading past the end.
    QVariantMap last(const QString& name) const
    {
        const auto found = named(name);
        return found.empty() ? QVariantMap() : found.back().userInfo;
    }

    // Open to the tests, which clear it between rounds. It is declared before the observer, so it
    // exists before the first notification can come in and is destroyed after the observer.
    std::vector<Notification> posted;

private:
    NotificationObserver observer_;
};

class ENAPIControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The override comes first, so the controller is created with the peer's address already
        // in place; the recorder comes after the controller because it needs its notification
        // object.
        BuildSettings::setOverride(settings::EchonestBaseUrl, peer.url(QStringLiteral("/api/v4/")));
        controller = ENAPIController::create(QStringLiteral("KEY0123456789ABCD"));
        recorder = std::make_unique<Recorder>(*controller);
        artist = std::make_shared<ENArtist>(QStringLiteral("ARH6W4X1187B99274F"), QStringLiteral("Hollow Pines"));
    }
    // The overrides outlive the fixture unless they are cleared, and would then point later tests
    // at a peer that no longer exists.
    void TearDown() override { BuildSettings::clearOverrides(); }

    // Runs the operation against a reply and answers the finished notification's user info.
    QVariantMap exchange(const std::function<void()>& operation, const QString& notification, const Reply& reply)
    {
        // The reply must be in place before the operation sends anything. The wait below is also
        // satisfied by an earlier notification of the same name, so callers use a different name
        // for each exchange or clear the recorder first.
        peer.setDefaultReply(reply);
        operation();
        EXPECT_TRUE(recorder->waitFor(notification)) << notification.toStdString();
        return recorder->last(notification);
    }

    // Members are destroyed in reverse order, so the peer outlives the recorder and the controller
    // that talks to it.
    LoopbackHttpPeer peer;
    std::shared_ptr<ENAPIController> controller;
    std::unique_ptr<Recorder> recorder;
    ENArtistPtr artist;
};

TEST_F(ENAPIControllerTest, SendsEveryMethodAsTheServiceExpectsIt)
{
    peer.setDefaultReply(Reply::xml(response("")));
    const QString prefix = QStringLiteral("/api/v4/artist/");
    // These two parameters open the query of each expected target; the method's own parameters
    // follow.
    const QString key = QStringLiteral("api_key=KEY0123456789ABCD&format=xml");
    // The bucket parameter is repeated once per value and not joined into a list, and the colon in
    // "id:rdio-us-streaming" is escaped as %3A.
    const QString buckets = QStringLiteral("&bucket=familiarity&bucket=hotttnesss&bucket=id%3Ardio-us-streaming");
    // The sender is identified by its address; its value is never looked at.
    const int sender = 0;
    // The operation is stored as a function, so nothing is sent while the table is built. The
    // cases also pin the values used when an argument is left out: news without a count asks for
    // 15 results and high_relevance=false.
    struct Case {
        std::function<void()> operation;
        // The exact target, with names escaped byte by byte as UTF-8. "Zoë &" becomes
        // "Zo%C3%AB%20%26": the ampersand has to be escaped or it would end the name and begin
        // another parameter.
        QString target;
    } cases[] = {
        {[&] { controller->suggestArtistsFor(makeSharedString(QStringLiteral("Zoë & the 50/50+? Club")), 30); },
         prefix + QStringLiteral("suggest?") + key + QStringLiteral("&name=Zo%C3%AB%20%26%20the%2050%2F50%2B%3F%20Club&results=30")},
        {[&] { controller->getSimilarArtistsOf(artist, 6, &sender); },
         prefix + QStringLiteral("similar?") + key + QStringLiteral("&id=ARH6W4X1187B99274F&results=6") + buckets},
        {[&] { controller->getArtistByName(makeSharedString(QStringLiteral("Søren #1")), true); },
         prefix + QStringLiteral("search?") + key + QStringLiteral("&name=S%C3%B8ren%20%231&sort=familiarity-desc&fuzzy_match=N") + buckets},
        {[&] { controller->getArtistByName(makeSharedString(QStringLiteral("a=b;c")), false); },
         prefix + QStringLiteral("search?") + key + QStringLiteral("&name=a%3Db%3Bc&sort=familiarity-desc&fuzzy_match=Y") + buckets},
        {[&] { controller->getHottestArtists(40); }, prefix + QStringLiteral("top_hottt?") + key + QStringLiteral("&results=40")},
        {[&] { controller->getArtistImagesOf(artist, 15); },
         prefix + QStringLiteral("images?") + key + QStringLiteral("&id=ARH6W4X1187B99274F&results=15")},
        {[&] { controller->getBiographiesOf(artist, 10); },
         prefix + QStringLiteral("biographies?") + key + QStringLiteral("&id=ARH6W4X1187B99274F&results=10")},
        {[&] { controller->getBiographiesOf(artist, QStringLiteral("cc-by-sa"), 3); },
         prefix + QStringLiteral("biographies?") + key + QStringLiteral("&id=ARH6W4X1187B99274F&results=3&license=cc-by-sa")},
        {[&] { controller->getBlogArticlesOf(artist, 5, true); },
         prefix + QStringLiteral("blogs?") + key + QStringLiteral("&id=ARH6W4X1187B99274F&results=5&high_relevance=true")},
        {[&] { controller->getNewsArticlesOf(artist); },
         prefix + QStringLiteral("news?") + key + QStringLiteral("&id=ARH6W4X1187B99274F&results=15&high_relevance=false")},
        {[&] { controller->getReviewsOf(artist, 5); },
         prefix + QStringLiteral("reviews?") + key + QStringLiteral("&id=ARH6W4X1187B99274F&results=5")},
        {[&] { controller->getURLsOf(artist); }, prefix + QStringLiteral("urls?") + key + QStringLiteral("&id=ARH6W4X1187B99274F")},
        {[&] { controller->getSongsOf(artist); },
         prefix + QStringLiteral("songs?") + key + QStringLiteral("&id=ARH6W4X1187B99274F&results=15")},
        {[&] { controller->getVideosOf(artist, 4); },
         prefix + QStringLiteral("video?") + key + QStringLiteral("&id=ARH6W4X1187B99274F&results=4")},
        {[&] { controller->getProfileOf(artist); },
         prefix + QStringLiteral("profile?") + key
             + QStringLiteral("&id=ARH6W4X1187B99274F&bucket=id%3A7digital&bucket=id%3Ardio-us-streaming&bucket=id%3Amusicbrainz"
                              "&bucket=id%3Aplayme&bucket=familiarity&bucket=hotttnesss")},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        c.operation();
        // Waiting for the running total after each call keeps the requests in step with the table,
        // so the last one received belongs to this case.
        ASSERT_TRUE(peer.waitForRequests(++sent, 30000));
        const http::HttpRequest& request = peer.requests().last();
        // The whole line is compared, so the order of the parameters counts as well as their
        // values.
        EXPECT_EQ(request.requestLine, "GET " + c.target.toUtf8() + " HTTP/1.1");
        EXPECT_EQ(request.header("User-Agent"), "LyramossEchoNestController/Alpha1");
        EXPECT_EQ(request.header("Accept-Encoding"), "gzip");
    }
    // The loop waited for requests and not for replies, so the remaining replies are awaited here
    // before the totals are compared.
    EXPECT_TRUE(test::waitUntil([&] { return recorder->named(ENAPIController::DidReceiveReplyNotification).size() == std::size(cases); }, 30000));
    EXPECT_EQ(recorder->named(ENAPIController::WillSendRequestNotification).size(), std::size(cases));
    // The announcement of a request has to come ahead of any notification about its reply.
    EXPECT_EQ(recorder->posted.front().name, ENAPIController::WillSendRequestNotification);
}

// The same document is sent in two layouts, each plain and gzipped, and must give the same records
// each time. Whitespace between elements and compression are thus shown to have no influence on
// the result.
TEST_F(ENAPIControllerTest, ReadsSimilarArtistsPlainOrGzippedCompactOrPretty)
{
    // The first artist has two identifiers of known catalogs and one of an unknown catalog, which
    // is logged and skipped. The second lacks the familiarity and hotttnesss values and has an
    // identifier with too few parts.
    const QByteArray compact = response(
        "<artists><artist><familiarity>0.8</familiarity><hotttnesss>0.25</hotttnesss><foreign_ids>"
        "<foreign_id><catalog>7digital</catalog><foreign_id>7digital:artist:4471</foreign_id></foreign_id>"
        "<foreign_id><catalog>rdio-us-streaming</catalog><foreign_id>rdio-us-streaming:artist:r1234</foreign_id></foreign_id>"
        "<foreign_id><catalog>sevenseas</catalog><foreign_id>sevenseas:artist:9</foreign_id></foreign_id>"
        "</foreign_ids><name>Brisk &amp; Co</name><id>AR1</id></artist>"
        "<artist><foreign_ids><foreign_id><catalog>7digital</catalog><foreign_id>7digital:4471</foreign_id></foreign_id>"
        "</foreign_ids><name>Kestrel</name><id>AR2</id></artist></artists>");
    QByteArray pretty = compact;
    // Breaks the line between tags that touch and leaves text such as "Brisk &amp; Co" alone, so
    // only whitespace nodes are added.
    pretty.replace("><", ">\n    <");
    const int mapScreen = 0;
    for (const Reply& reply : {Reply::xml(compact), Reply::xml(pretty).gzipped(), Reply::xml(compact).gzipped(), Reply::xml(pretty)}) {
        // Each round waits for the same notification name, so a leftover from the round before
        // would end the wait at once with the old result.
        recorder->posted.clear();
        // Created anew in each round, so the count of one warning below applies to a single reply.
        test::LogCapture log;
        const QVariantMap result = exchange([&] { controller->getSimilarArtistsOf(artist, 6, &mapScreen); },
                                            ENAPIController::SimilarArtistSearchFinished, reply);
        // The failing exchanges further down end with this same status, so it shows that a request
        // is over and not that it went well; the success flag tells the two apart.
        EXPECT_EQ(result.value(Result::StatusKey).toInt(), 3);
        EXPECT_TRUE(result.value(Result::SuccessKey).toBool());
        // The query that comes back is matched against the very artist passed in, and the sender
        // against the address given with it.
        EXPECT_TRUE(Result::isQuery(result, artist));
        EXPECT_TRUE(Result::isSender(result, &mapScreen));
        const ENArtistList artists = result.value(ENAPIController::ArtistsKey).value<ENArtistList>();
        ASSERT_EQ(artists.size(), 2);
        EXPECT_EQ(artists[0]->identifier(), QStringLiteral("AR1"));
        EXPECT_EQ(artists[0]->name(), QStringLiteral("Brisk & Co"));
        EXPECT_FLOAT_EQ(artists[0]->familiarity(), 0.8f);
        EXPECT_FLOAT_EQ(artists[0]->hotttnesss(), 0.25f);
        // The last of the three parts is kept: "7digital:artist:4471" gives "4471".
        EXPECT_EQ(artists[0]->sevendigitalid(), QStringLiteral("4471"));
        EXPECT_EQ(artists[0]->rdioid(), QStringLiteral("r1234"));
        EXPECT_EQ(artists[1]->name(), QStringLiteral("Kestrel"));
        // An element that is missing from the reply leaves the number at zero.
        EXPECT_EQ(artists[1]->familiarity(), 0.0f);
        EXPECT_TRUE(artists[1]->sevendigitalid().isNull()) << "an identifier of two parts sets nothing";
        EXPECT_EQ(log.count(QStringLiteral("ENAPISimilarArtistSeachRequest: Unrecognized Identifier type: sevenseas")), 1);
    }
}

// Takes one reply of each remaining kind through the controller. Each exchange ends in a
// notification of a different name, so the recorder need not be cleared in between.
TEST_F(ENAPIControllerTest, ReadsEveryKindOfRecordFromPrettyPrintedReplies)
{
    // Pretty-printed: whitespace text nodes stand between the fields, and libxml2 names text
    // nodes "text", like the biography's own field.
    const QByteArray biographies = response(R"(
  <biographies>
    <biography>
      <text>First.

Second.</text>
      <site>wikipedia</site>
      <url>http://127.0.0.1/bio</url>
      <license>
        <type>cc-by-sa</type>
        <attribution>Wiki</attribution>
        <attribution-url>http://127.0.0.1/credit</attribution-url>
      </license>
      <truncated>true</truncated>
    </biography>
    <biography>
      <site>mtv</site>
      <text>Other</text>
    </biography>
  </biographies>
)");
    const QVariantMap bios = exchange([&] { controller->getBiographiesOf(artist, 10); }, ENAPIController::ArtistBiographySearchFinished,
                                      Reply::xml(biographies));
    const ENBiographyList biographyList = bios.value(ENAPIController::BiographiesKey).value<ENBiographyList>();
    ASSERT_EQ(biographyList.size(), 2);
    // The blank line inside the element belongs to the text and must survive, unlike the
    // whitespace between elements.
    EXPECT_EQ(biographyList[0]->text(), QStringLiteral("First.\n\nSecond."));
    EXPECT_EQ(biographyList[0]->site(), QStringLiteral("wikipedia"));
    // The reply has no field for the format, so the record has to supply it from what else it
    // knows.
    EXPECT_EQ(biographyList[0]->format(), ENBiography::FormatWikipedia);
    EXPECT_TRUE(biographyList[0]->truncated());
    // The license is a record of its own and may be null, so this has to hold before the next line
    // looks inside it.
    ASSERT_TRUE(biographyList[0]->license());
    EXPECT_EQ(biographyList[0]->license()->urlOfAttribution(), QStringLiteral("http://127.0.0.1/credit"));
    EXPECT_EQ(biographyList[1]->text(), QStringLiteral("Other"));
    // The second biography has its fields in another order and lacks two of them: a missing
    // truncated element reads as false and a missing license as null.
    EXPECT_FALSE(biographyList[1]->truncated());
    EXPECT_FALSE(biographyList[1]->license());

    const QVariantMap blogs = exchange([&] { controller->getBlogArticlesOf(artist, 5, true); }, ENAPIController::ArtistBlogSearchFinished,
                                       Reply::xml(response(R"(
  <blogs>
    <blog>
      <id>b1</id>
      <name>Tour news</name>
      <summary>On the &lt;road&gt;</summary>
      <url>http://127.0.0.1/b1</url>
      <date_posted>2011-03-04T10:20:30+0000</date_posted>
      <date_found>2011-03-05T00:00:00</date_found>
    </blog>
  </blogs>)")));
    EXPECT_TRUE(Result::isQuery(blogs, artist));
    const ENArticleList articles = blogs.value(ENAPIController::BlogsKey).value<ENArticleList>();
    ASSERT_EQ(articles.size(), 1);
    EXPECT_EQ(articles[0]->identifier(), QStringLiteral("b1"));
    // Entities are resolved, so the text comes out with real angle brackets.
    EXPECT_EQ(articles[0]->summary(), QStringLiteral("On the <road>"));
    // An offset written as +0000, without a colon, must be understood.
    EXPECT_EQ(articles[0]->datePosted(), QDateTime(QDate(2011, 3, 4), QTime(10, 20, 30), Qt::UTC));
    // This date has no offset in the reply, so the check asks only that it can be read and leaves
    // open which time zone it is taken in.
    EXPECT_TRUE(articles[0]->dateFound().isValid());

    const QVariantMap news = exchange([&] { controller->getNewsArticlesOf(artist, 2); }, ENAPIController::ArtistNewsSearchFinished,
                                      Reply::xml(response("<news><news><name>Headline</name></news></news>")));
    // The list and its item are both named "news" in this reply. The outer element must not be
    // taken for an article, which would give two instead of one.
    ASSERT_EQ(news.value(ENAPIController::NewsKey).value<ENArticleList>().size(), 1);

    const QVariantMap reviews = exchange([&] { controller->getReviewsOf(artist, 5); }, ENAPIController::ArtistReviewSearchFinished,
                                         Reply::xml(response(R"(
  <reviews>
    <review>
      <id>r1</id>
      <name>Quiet record</name>
      <release>Salt Tides</release>
      <image_url>http://127.0.0.1/cover.jpg</image_url>
      <date_reviewed>2010-01-02T03:04:05+0000</date_reviewed>
    </review>
  </reviews>)")));
    const ENReviewList reviewList = reviews.value(ENAPIController::ReviewsKey).value<ENReviewList>();
    ASSERT_EQ(reviewList.size(), 1);
    EXPECT_EQ(reviewList[0]->identifier(), QStringLiteral("r1"));
    EXPECT_EQ(reviewList[0]->imageURL(), QStringLiteral("http://127.0.0.1/cover.jpg"));
    EXPECT_EQ(reviewList[0]->release(), QStringLiteral("Salt Tides"));
    // The review's date has a field name of its own, date_reviewed, apart from the date_posted and
    // date_found of an article.
    EXPECT_TRUE(reviewList[0]->dateReviewed().isValid());

    const QVariantMap urls = exchange([&] { controller->getURLsOf(artist); }, ENAPIController::ArtistURLRequestFinished,
                                      Reply::xml(response(R"(
  <urls>
    <urls>
      <lastfm_url>http://127.0.0.1/lastfm</lastfm_url>
      <mb_url>http://127.0.0.1/mb</mb_url>
    </urls>
  </urls>)")));
    // The inner element's children become a map from tag name to text, so a site needs no entry in
    // the code to be carried over. The outer wrapper of the same name adds no entry.
    EXPECT_EQ(urls.value(ENAPIController::URLsKey).toMap(),
              (QVariantMap{{QStringLiteral("lastfm_url"), QStringLiteral("http://127.0.0.1/lastfm")},
                           {QStringLiteral("mb_url"), QStringLiteral("http://127.0.0.1/mb")}}));

    const QVariantMap images = exchange([&] { controller->getArtistImagesOf(artist); }, ENAPIController::ArtistImageSearchFinished,
                                        Reply::xml(response("<images><image><url>http://127.0.0.1/a.jpg</url><license><url>x</url>"
                                                            "</license></image><image>\n<url>http://127.0.0.1/b.png</url></image></images>")));
    // The license holds a url element too, and its "x" must not appear among the images. The
    // second image has a line break before its url, which must not hide it.
    EXPECT_EQ(images.value(ENAPIController::ImagesKey).toStringList(),
              (QStringList{QStringLiteral("http://127.0.0.1/a.jpg"), QStringLiteral("http://127.0.0.1/b.png")}));

    const QVariantMap songs = exchange([&] { controller->getSongsOf(artist); }, ENAPIController::ArtistSongSearchFinished,
                                       Reply::xml(response("<songs><song>\n <id>SO1</id>\n <title>Lanterns</title>\n</song></songs>")));
    const ENSongList songList = songs.value(ENAPIController::SongsKey).value<ENSongList>();
    ASSERT_EQ(songList.size(), 1);
    EXPECT_EQ(songList[0]->title(), QStringLiteral("Lanterns"));
    // The reply does not name the artist of a song; the record gets the very object that the query
    // was made with.
    EXPECT_EQ(songList[0]->artist(), artist);

    const QVariantMap videos = exchange([&] { controller->getVideosOf(artist); }, ENAPIController::ArtistVideoSearchFinished,
                                        Reply::xml(response("<video><id>v1</id><title>Live</title><site>tube</site>"
                                                            "<image_url>http://127.0.0.1/v.jpg</image_url>"
                                                            "<date_found>2012-05-06T07:08:09</date_found></video><video><id>v2</id></video>")));
    const ENVideoList videoList = videos.value(ENAPIController::VideosKey).value<ENVideoList>();
    // Here the video elements stand directly under the response, with no list element around them,
    // and both still have to be found.
    ASSERT_EQ(videoList.size(), 2);
    EXPECT_EQ(videoList[0]->imageURL(), QStringLiteral("http://127.0.0.1/v.jpg"));
    // The service calls this field title, while the record offers it as the name.
    EXPECT_EQ(videoList[0]->name(), QStringLiteral("Live"));
}

// Receivers can read the profile as a list whatever came back: it is empty when the reply holds no
// artist, and it never grows beyond one entry.
TEST_F(ENAPIControllerTest, ProfileIsAlwaysAList)
{
    // The identifiers show when a prefix is removed. "7digital:artist:77" matches its catalog and
    // shrinks to "77"; "other:artist:mb1" names something other than its catalog musicbrainz and
    // stays whole; "p42" has no prefix to remove.
    const QByteArray one = "<artist><id>AR1</id><name>Hollow Pines</name><familiarity>0.5</familiarity><foreign_ids>"
                           "<foreign_id><catalog>7digital</catalog><foreign_id>7digital:artist:77</foreign_id></foreign_id>"
                           "<foreign_id><catalog>musicbrainz</catalog><foreign_id>other:artist:mb1</foreign_id></foreign_id>"
                           "<foreign_id><catalog>playme</catalog><foreign_id>p42</foreign_id></foreign_id>"
                           "</foreign_ids></artist>";
    // Replies with no artist, one artist and two artists. With two, the first is kept and one
    // warning is logged for the surplus.
    struct Case {
        QByteArray body;
        qsizetype profiles;
        int warnings;
    } cases[] = {{response(""), 0, 0}, {response(one), 1, 0}, {response(one + "<artist><id>AR2</id></artist>"), 1, 1}};
    for (const Case& c : cases) {
        recorder->posted.clear();
        test::LogCapture log;
        const QVariantMap result = exchange([&] { controller->getProfileOf(artist); }, ENAPIController::ArtistProfileRequestFinished,
                                            Reply::xml(c.body));
        const QVariant value = result.value(ENAPIController::ProfileKey);
        // The type is checked before the conversion, because reading a variant of an unrelated
        // type gives an empty list without complaint, and the case with no artist would then pass
        // by mistake.
        ASSERT_EQ(value.metaType(), QMetaType::fromType<ENArtistProfileList>());
        const ENArtistProfileList profiles = value.value<ENArtistProfileList>();
        ASSERT_EQ(profiles.size(), c.profiles);
        EXPECT_EQ(log.count(QStringLiteral("multiple artist profile received in ENAPIArtistProfileRequest")), c.warnings);
        if (!profiles.isEmpty()) {
            EXPECT_EQ(profiles[0]->identifier(), QStringLiteral("AR1"));
            EXPECT_FLOAT_EQ(profiles[0]->familiarity(), 0.5f);
            EXPECT_EQ(profiles[0]->foreignIdentifiers(),
                      (QMap<QString, QString>{{QStringLiteral("7digital"), QStringLiteral("77")},
                                              {QStringLiteral("musicbrainz"), QStringLiteral("other:artist:mb1")},
                                              {QStringLiteral("playme"), QStringLiteral("p42")}}));
        }
    }
}

// Two kinds of failure are told apart. A reply that parses but has a wrong status still delivers
// its artists, while a transport error or an unreadable body delivers none. Both kinds still post
// the finished notification, so an asker is not left waiting.
TEST_F(ENAPIControllerTest, StatusAndBodyFailuresEndWithoutSuccess)
{
    const QByteArray artists = "<artists><artist><id>AR9</id><name>Velorra</name></artist></artists>";
    // A well-formed refusal: the HTTP status is 200, and just this block says that the call
    // failed.
    const QByteArray failed = "<status><code>1</code><message>Invalid key: Unknown</message></status>";
    struct Case {
        const char* what;
        Reply reply;
        // Whether the artists key must be present in spite of the failure. The body cut to 60
        // bytes ends inside the response's start tag, before any artist, so nothing can be stored
        // from it.
        bool itemsStored;
    } cases[] = {
        {"another status message", Reply::xml(response(artists, failed)), true},
        {"no status at all", Reply::xml(response(artists, "")), true},
        {"two status messages", Reply::xml(response(artists, success + success)), true},
        {"a message that only starts with Success", Reply::xml(response(artists, "<status><message>Success!</message></status>")), true},
        {"a body cut short", Reply::xml(response(artists).left(60)), false},
        {"no body", Reply::xml(""), false},
        {"not XML", Reply::ok("Service Unavailable"), false},
        {"an HTTP error", Reply::withStatus(503, response(artists)), false},
        {"a corrupt gzip body", [] {
             Reply r = Reply::xml(response("")).gzipped();
             // Replaces seven bytes from the ninth on and keeps the length. The first bytes still
             // mark the data as gzip, but the end of the ten-byte header and the start of the
             // compressed data are ruined, so the fault shows while inflating.
             r.body = r.body.left(8) + "garbage" + r.body.mid(15);
             return r;
         }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one notification name, so the previous result has to go before the next
        // wait.
        recorder->posted.clear();
        test::LogCapture log; // connection failures are logged
        const LMSharedString text = makeSharedString(QStringLiteral("vel"));
        const QVariantMap result = exchange([&] { controller->suggestArtistsFor(text, 30); }, ENAPIController::ArtistSuggestRequestFinished,
                                            c.reply);
        // A failed request reaches the same final status as a successful one, so receivers must
        // look at the success flag.
        EXPECT_EQ(result.value(Result::StatusKey).toInt(), 3);
        EXPECT_FALSE(result.value(Result::SuccessKey).toBool());
        // The query is returned with a failure too, which lets the asker recognise that its own
        // request failed.
        EXPECT_TRUE(Result::isQuery(result, text));
        // On an unreadable reply the key is absent, and not present with an empty list; receivers
        // can tell "nothing found" from "nothing read".
        EXPECT_EQ(result.contains(ENAPIController::ArtistsKey), c.itemsStored);
        if (c.itemsStored) {
            EXPECT_EQ(result.value(ENAPIController::ArtistsKey).value<ENArtistList>().size(), 1);
        }
    }
}

TEST_F(ENAPIControllerTest, InterleavedRepliesKeepTheirOwnQueryAndSender)
{
    // The favourites strip asks twice and the map once; the strip's first reply comes last.
    peer.setResponder([](const http::HttpRequest& request) {
        // Builds the reply from the request's own id, so "ARMAP" is answered with "ARMAP-similar"
        // and a mixed-up reply would be noticed.
        const QString id = request.query().queryItemValue(QStringLiteral("id"));
        const QByteArray body = response("<artists><artist><id>" + id.toUtf8() + "-similar</id><name>x</name></artist></artists>");
        // Holding back the first request alone forces its reply to overtake nothing and come last.
        return id == QLatin1String("ARSTRIP1") ? Reply::held(Reply::xml(body)) : Reply::xml(body);
    });
    // Both senders have the value 0, so a comparison by value would confuse them; their addresses
    // differ.
    const int strip = 0;
    const int map = 0;
    const auto first = std::make_shared<ENArtist>(QStringLiteral("ARSTRIP1"), QStringLiteral("One"));
    const auto second = std::make_shared<ENArtist>(QStringLiteral("ARSTRIP2"), QStringLiteral("Two"));
    const auto third = std::make_shared<ENArtist>(QStringLiteral("ARMAP"), QStringLiteral("Three"));
    controller->getSimilarArtistsOf(first, 7, &strip);
    controller->getSimilarArtistsOf(second, 7, &strip);
    controller->getSimilarArtistsOf(third, 6, &map);
    // Two replies can finish now, those of the second and third request, because the first is
    // held.
    ASSERT_TRUE(recorder->waitFor(ENAPIController::SimilarArtistSearchFinished, 2));
    // The held request must have reached the peer before the release. Otherwise there would be
    // nothing to release, and the wait for the third reply would run out.
    ASSERT_TRUE(test::waitUntil([&] { return peer.heldCount() == 1; }, 30000));
    peer.releaseAll();
    ASSERT_TRUE(recorder->waitFor(ENAPIController::SimilarArtistSearchFinished, 3));

    const auto replies = recorder->named(ENAPIController::SimilarArtistSearchFinished);
    const std::pair<ENArtistPtr, const void*> askers[] = {{first, &strip}, {second, &strip}, {third, &map}};
    std::set<const ENArtist*> answered;
    for (const Notification& reply : replies) {
        const QVariantMap& result = reply.userInfo;
        // Counts how many askers claim this reply. Exactly one per reply, together with three
        // different artists in the set, means that each asker got one answer of its own.
        int matches = 0;
        for (const auto& [asked, sender] : askers) {
            if (Result::isQuery(result, asked)) {
                ++matches;
                answered.insert(asked.get());
                EXPECT_TRUE(Result::isSender(result, sender)) << asked->identifier().toStdString();
                EXPECT_EQ(result.value(ENAPIController::ArtistsKey).value<ENArtistList>().value(0)->identifier(),
                          asked->identifier() + QStringLiteral("-similar"));
            }
        }
        EXPECT_EQ(matches, 1);
    }
    EXPECT_EQ(answered.size(), 3u);
    EXPECT_TRUE(Result::isQuery(replies.back().userInfo, first)) << "the held reply came last";
    // Equal texts are still two queries.
    const LMSharedString a = makeSharedString(QStringLiteral("Hollow"));
    // Same characters as the string above but a separate object, so a comparison by content would
    // match both suggestions to both queries.
    const LMSharedString b = makeSharedString(QStringLiteral("Hollow"));
    // Removes the responder, so that the default reply set next is used for the suggestions.
    peer.setResponder({});
    peer.setDefaultReply(Reply::xml(response("")));
    controller->suggestArtistsFor(a, 30);
    controller->suggestArtistsFor(b, 30);
    ASSERT_TRUE(recorder->waitFor(ENAPIController::ArtistSuggestRequestFinished, 2));
    const auto suggestions = recorder->named(ENAPIController::ArtistSuggestRequestFinished);
    // The two replies may arrive in either order, so the check is that exactly one of them belongs
    // to this query, not which one.
    EXPECT_NE(Result::isQuery(suggestions[0].userInfo, a), Result::isQuery(suggestions[1].userInfo, a));
    EXPECT_NE(Result::isQuery(suggestions[0].userInfo, b), Result::isQuery(suggestions[1].userInfo, b));
    // A suggestion takes no sender, and the key is then left out instead of being stored as null.
    EXPECT_FALSE(suggestions[0].userInfo.contains(Result::SenderKey));
}

TEST_F(ENAPIControllerTest, SearchesByNamesInOrderAndHottestWithoutQuery)
{
    // The hotttnesss of 0.9 is there for the last check, where the hottest list has to ignore it.
    peer.setDefaultReply(Reply::xml(response("<artists><artist><id>AR1</id><name>One</name><hotttnesss>0.9</hotttnesss></artist></artists>")));
    const QList<LMSharedString> names = {makeSharedString(QStringLiteral("One")), makeSharedString(QStringLiteral("Two")),
                                         makeSharedString(QStringLiteral("Three"))};
    // One connection at a time, so that the peer sees the requests in the order they were sent.
    LMNSURLRequestQueue& queue = *LMNSURLRequestQueue::sharedLMNSURLRequestQueue();
    // The queue is shared by the whole process, so its capacity is remembered and put back for the
    // tests that follow.
    const auto capacity = queue.capacity();
    queue.setCapacity(1);
    controller->getArtistsByNames(names, true);
    // The capacity stays at one until the third search has finished; raising it earlier could let
    // waiting requests overlap.
    ASSERT_TRUE(recorder->waitFor(ENAPIController::ArtistSearchFinished, 3));
    queue.setCapacity(capacity);
    ASSERT_EQ(peer.requestCount(), 3);
    const auto results = recorder->named(ENAPIController::ArtistSearchFinished);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(peer.requests()[i].query().queryItemValue(QStringLiteral("name")), *names[i]);
        // The flag asks for an exact match, which the service's parameter expresses the other way
        // round: true becomes fuzzy_match=N.
        EXPECT_EQ(peer.requests()[i].query().queryItemValue(QStringLiteral("fuzzy_match")), QStringLiteral("N"));
        // With one connection the replies finish in the order of the names as well, so positions
        // can be compared directly.
        EXPECT_TRUE(Result::isQuery(results[std::size_t(i)].userInfo, names[i])) << i;
    }

    controller->getHottestArtists(40);
    ASSERT_TRUE(recorder->waitFor(ENAPIController::HottestArtistsFinished));
    const QVariantMap hottest = recorder->last(ENAPIController::HottestArtistsFinished);
    // This call is made without an artist or a text, so the result has no query key at all;
    // receivers must not expect one.
    EXPECT_FALSE(hottest.contains(Result::QueryKey));
    EXPECT_TRUE(hottest.value(Result::SuccessKey).toBool());
    const ENArtistList artists = hottest.value(ENAPIController::ArtistsKey).value<ENArtistList>();
    ASSERT_EQ(artists.size(), 1);
    EXPECT_EQ(artists[0]->hotttnesss(), 0.0f) << "the hottest list carries names and identifiers only";
}

// Follows who keeps whom alive: the caller may hold the returned request after the reply, and once
// it is dropped the controller must be gone too.
TEST_F(ENAPIControllerTest, SuggestionRequestOutlivesItsReply)
{
    peer.setDefaultReply(Reply::xml(response("<artists><artist><id>AR1</id><name>Velorra</name></artist></artists>")));
    const auto text = makeSharedString(QStringLiteral("vel"));
    std::shared_ptr<ENAPIArtistSuggestRequest> request = controller->suggestArtistsFor(text, 30);
    ASSERT_TRUE(request);
    // Watches the controller without keeping it alive, so its destruction can be observed at the
    // end.
    std::weak_ptr<ENAPIController> weakController = controller;
    ASSERT_TRUE(recorder->waitFor(ENAPIController::ArtistSuggestRequestFinished));
    // The recorder goes first together with the notifications it has stored, so nothing in their
    // user info can hold on to the controller.
    recorder.reset();
    controller.reset();
    // Lets the event loop work off what is still pending after the reply, including the queue's
    // release of the request.
    test::spin(20);
    // The caller's reference keeps the request, and what it read, valid after the queue let go.
    ASSERT_EQ(request->suggestions().size(), 1);
    EXPECT_EQ(request->suggestions()[0]->name(), QStringLiteral("Velorra"));
    // The notification's list and the request's own list hold the same artists, so either can be
    // used.
    EXPECT_EQ(request->resultDict().value(ENAPIController::ArtistsKey).value<ENArtistList>(), request->suggestions());
    EXPECT_TRUE(request->finished());
    // The request is dropped before the controller is checked, because until then the request may
    // hold it.
    request.reset();
    EXPECT_TRUE(weakController.expired()) << "nothing else holds the controller";
}

TEST_F(ENAPIControllerTest, PreparingAStartedRequestIsRefused)
{
    // The held reply keeps the request running, so the attempt below meets one that has started
    // and not finished.
    peer.setDefaultReply(Reply::held(Reply::xml(response(""))));
    const auto request = controller->suggestArtistsFor(makeSharedString(QStringLiteral("x")));
    // Written out as try and catch because the name and reason of the exception are checked. FAIL
    // records the failure and returns, so the test also ends properly if nothing is thrown.
    try {
        request->prepareRequestForURL(peer.url(QStringLiteral("/other")));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.name(), QStringLiteral("LMRequestAlreadyStartedError"));
        EXPECT_EQ(e.reason(), QStringLiteral("Cannot prepare connection, request has already started"));
    }
    // Waits until the reply is really held, since a release before that would have no effect on
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return peer.heldCount() == 1; }, 30000));
    peer.releaseAll();
    // The refused call must leave the running request undisturbed: it still finishes and posts its
    // notification.
    EXPECT_TRUE(recorder->waitFor(ENAPIController::ArtistSuggestRequestFinished));
}

} // namespace
} // namespace lumora
