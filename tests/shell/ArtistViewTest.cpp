// The artist page on its own: its sections against the replies the music-metadata client
// posts and a loopback video feed, clicked the way Qt delivers clicks.

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/SchemeHandlerLookup.h"
#include "platform/UserDefaults.h"
#include "player/AppleStore.h"
#include "player/OVAlbumTopSongsiTunes.h"
#include "player/OVPlayer.h"
#include "shell/AlbumButton.h"
#include "shell/ArtistView.h"
#include "shell/TextBrowserLinks.h"
#include "shell/VideoButton.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/FlippedView.h"
#include "shell/common/TextFieldFontAutosizing.h"
#include "shell/favorites/Favorite.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpPeer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/RecordingUrlOpener.h"
#include "support/Wait.h"
#include "webservices/api/LMResultDictionary.h"
#include "webservices/echonest/ENAPIController.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <cmath>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using test::waitUntil;

// The identifier defaults to one fixed value, so two calls with the same name give artists that
// are equal but live in different objects. The tests about late replies depend on that difference:
// the page has to tell them apart by object, not by name or identifier.
ENArtistPtr makeArtist(const QString& name, const QString& id = QStringLiteral("AR0000000000000001"))
{
    return std::make_shared<ENArtist>(id, name);
}

// By default the biography is not truncated and so can be chosen. The truncated flag matters only
// to the choice between biographies, not to how a text is shown.
ENBiographyPtr makeBiography(const QString& site, const QString& text = QStringLiteral("A life in music."),
                             bool truncated = false)
{
    auto biography = std::make_shared<ENBiography>();
    biography->setSite(site);
    biography->setText(text);
    biography->setTruncated(truncated);
    return biography;
}

// Works for any record with a name and an address. It serves both articles and reviews, whose
// lists are filled in the same way.
template <class Record>
std::shared_ptr<Record> makeItem(const QString& name, const QString& url)
{
    auto item = std::make_shared<Record>();
    item->setName(name);
    item->setUrl(url);
    return item;
}

// The bytes are a real encoded picture because the tests wait until an image view holds a non-null
// image, which needs data that decodes. The 480 by 360 size has the same 4:3 shape as the 160 by
// 120 video buttons.
QByteArray jpegPicture()
{
    QImage picture(480, 360, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
}

// A feed of n playable videos whose thumbnails and watch pages lie on the peer.
QByteArray feedOf(int count, const QString& origin)
{
    // Entry numbers run through the whole entry so that a test can tell which video it got: entry
    // 1 is titled "Video 1", links to /watch?v=1, has its thumbnail at /vi/1.jpg and 1001 views. A
    // count of 0 still gives a well-formed feed, just without entries.
    QByteArray feed = "<?xml version='1.0' encoding='UTF-8'?><feed xmlns='http://www.w3.org/2005/Atom' "
                      "xmlns:media='http://search.yahoo.com/mrss/' xmlns:yt='http://gdata.youtube.com/schemas/2007'>";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray o = origin.toUtf8();
        feed += "<entry><link rel='alternate' href='" + o + "/watch?v=" + n + "'/><media:group>"
                "<media:content url='" + o + "/v/" + n + "' isDefault='true' yt:format='5'/>"
                "<media:content url='rtsp://127.0.0.1/" + n + ".3gp' yt:format='1'/>"
                "<media:thumbnail url='" + o + "/vi/" + n + ".jpg'/><media:title>Video " + n + "</media:title>"
                "</media:group><yt:statistics viewCount='" + QByteArray::number(1000 + i) + "'/></entry>";
    }
    return feed + "</feed>";
}

// The store's album search answer: the artist's albums, with artwork on the peer.
QByteArray albumsReply(const QString& artist, int count, const QString& origin)
{
    // Each album gets values of its own from its index: for i = 1 the name is "Record 1", the
    // identifier 1001 and the release year 2002. The artist name is the one passed in, so every
    // result belongs to the artist that was searched for.
    QJsonArray results;
    for (int i = 0; i < count; ++i) {
        results.append(QJsonObject{
            {QStringLiteral("wrapperType"), QStringLiteral("collection")},
            {QStringLiteral("collectionType"), QStringLiteral("Album")},
            {QStringLiteral("artistName"), artist},
            {QStringLiteral("collectionName"), QStringLiteral("Record %1").arg(i)},
            {QStringLiteral("collectionId"), 1000 + i},
            {QStringLiteral("artworkUrl100"), origin + QStringLiteral("/art/%1/100x100bb.jpg").arg(i)},
            {QStringLiteral("releaseDate"), QStringLiteral("%1-05-18T07:00:00Z").arg(2001 + i)},
        });
    }
    // The reported count is taken from the same argument as the loop, so it matches the length of
    // the results array, including 0 with an empty array.
    return QJsonDocument(QJsonObject{{QStringLiteral("resultCount"), count}, {QStringLiteral("results"), results}})
        .toJson(QJsonDocument::Compact);
}

// Whether links of a scheme have a handler, as the test says.
class SchemeHandlers : public SchemeHandlerLookup {
public:
    // Construction installs this object as the shared lookup and destruction clears it to null
    // instead of restoring an earlier one. Keep just one alive at a time, and keep it in scope for
    // as long as links are being clicked. With the list empty, no scheme has a handler.
    SchemeHandlers() { SchemeHandlerLookup::setShared(this); }
    ~SchemeHandlers() override { SchemeHandlerLookup::setShared(nullptr); }
    bool hasHandlerForScheme(const QString& scheme) const override { return handled.contains(scheme); }
    QStringList handled;
};

// Shared by the responder and the search counter, so that what is answered as a search and what is
// counted as one cannot drift apart.
const QByteArray kAlbumSearchPath = "/WebObjects/MZStoreServices.woa/wa/wsSearch";

// Holds the page together with the servers and recorders it talks to. A test usually sets a canned
// reply, calls setArtist, waits for the page to change and then checks its widgets. The replies
// are plain members, so a test can change them between two artists.
class ArtistPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Favourites are cleared both in memory and on disk before the page exists, so the toggle
        // and its caption start from an empty list whatever an earlier test added.
        Favorite::resetForTesting();
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/LumoraMusic")).removeRecursively();
        thumbnail = jpegPicture();
        // Two peers: requests that the music-metadata peer holds on to never keep the video
        // feed waiting for a free connection.
        metadata.setResponder([this](const http::HttpRequest&) { return metadataReply; });
        // The responders look up their reply members on each request instead of copying them here.
        // That is why a test may assign feedReply or albumsReplyFor after SetUp and have it apply
        // from the next request on.
        peer.setResponder([this](const http::HttpRequest& request) { return respond(request); });
        // All the service addresses are redirected to the loopback peers before the controller and
        // the page are created, so nothing they ask for goes out to the real services.
        BuildSettings::setOverride(settings::EchonestBaseUrl, metadata.url(QStringLiteral("/api/v4/")));
        BuildSettings::setOverride(settings::YoutubeBaseUrl, peer.url(QString()));
        store.setResponder([this](const http::HttpRequest& request) { return storeReply(request); });
        BuildSettings::setOverride(settings::ItunesBaseUrl, store.url(QString()));
        controller = ENAPIController::create();
        page = std::make_unique<ArtistView>();
        page->setEchoNestAPIController(controller);
        page->resize(1024, 640);
        page->show();
        // Clicks are delivered to the native window, which exists and maps positions properly only
        // once it is shown. As a fatal check in SetUp, a window that never appears also keeps the
        // test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    void TearDown() override
    {
        // The page goes first, while the controller, the peers and the recorders are still alive,
        // and before the favourites are reset. Otherwise it would still be following favourite
        // changes during the reset.
        page.reset();
        Favorite::resetForTesting();
    }

    LoopbackHttpPeer::Reply respond(const http::HttpRequest& request)
    {
        // Only the feed and its thumbnails are served. Other addresses written into the feed, such
        // as /watch and /v/, would get a 404.
        const QByteArray path = request.path();
        if (path == "/feeds/api/videos") {
            return feedReply;
        }
        if (path.startsWith("/vi/")) {
            return LoopbackHttpPeer::Reply::ok(thumbnail, "image/jpeg");
        }
        return LoopbackHttpPeer::Reply::withStatus(404);
    }

    LoopbackHttpPeer::Reply storeReply(const http::HttpRequest& request)
    {
        if (request.path() == kAlbumSearchPath) {
            // Full decoding turns the percent-encoded term back into the artist's name, so
            // "Fox%20%26%20Fable" becomes "Fox & Fable". The tests compare the term with plain
            // names, and albumsFor puts it into the reply as the artist's name.
            const QString term = request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
            // Without a callback from the test, a search succeeds with no albums. Tests about
            // other sections can therefore leave the store alone.
            return albumsReplyFor ? albumsReplyFor(term) : albumsFor(term, 0);
        }
        if (request.path().startsWith("/art/")) {
            return LoopbackHttpPeer::Reply::ok(thumbnail, "image/jpeg");
        }
        return LoopbackHttpPeer::Reply::withStatus(404);
    }

    LoopbackHttpPeer::Reply albumsFor(const QString& artist, int count)
    {
        return LoopbackHttpPeer::Reply::ok(albumsReply(artist, count, store.url(QString())), "text/javascript; charset=utf-8");
    }

    int albumSearches() const
    {
        int count = 0;
        for (const http::HttpRequest& request : store.requests()) {
            // The same peer also serves artwork, so counting all its requests would count pictures
            // too. The comparison adds 1 for a search and 0 for anything else.
            count += request.path() == kAlbumSearchPath;
        }
        return count;
    }

    QList<AlbumButton*> albumButtons() const
    {
        // Direct children only, so widgets nested inside a button are not picked up. Sorting by
        // vertical position gives the order seen on screen, which child order need not match.
        QList<AlbumButton*> buttons = page->albumsView()->findChildren<AlbumButton*>(Qt::FindDirectChildrenOnly);
        std::sort(buttons.begin(), buttons.end(), [](AlbumButton* a, AlbumButton* b) { return a->y() < b->y(); });
        return buttons;
    }

    // A finished reply of the music-metadata client for the artist, as it posts it.
    void post(const QString& name, const ENArtistPtr& artist, const QString& key, const QVariant& value, bool success = true)
    {
        // The query entry carries the artist object the request was made for. It is what lets the
        // page drop a reply that belongs to an artist it no longer shows.
        QVariantMap result{
            {LMResultDictionary::StatusKey, 3},
            {LMResultDictionary::SuccessKey, success},
            {LMResultDictionary::QueryKey, LMResultDictionary::queryValue(artist)},
        };
        // An invalid value leaves the key out of the result altogether. Passing an empty QVariant
        // with success false therefore makes a failed reply with no data in it, which the page
        // must cope with.
        if (value.isValid()) {
            result.insert(key, value);
        }
        // The page handles the posting before this call returns; the tests check its text on the
        // very next line without waiting. Moving the delivery to the event loop would break them.
        NotificationCenter::defaultCenter().postNotification(name, controller->notificationObject(), result);
    }

    void postLinks(const ENArtistPtr& artist, const ENArticleList& blogs, const ENReviewList& reviews, const QVariantMap& links)
    {
        // The three sections of the links document are filled by separate replies, so all of them
        // must be posted before none says "Loading..." any more.
        post(ENAPIController::ArtistBlogSearchFinished, artist, ENAPIController::BlogsKey, QVariant::fromValue(blogs));
        post(ENAPIController::ArtistReviewSearchFinished, artist, ENAPIController::ReviewsKey, QVariant::fromValue(reviews));
        post(ENAPIController::ArtistURLRequestFinished, artist, ENAPIController::URLsKey, links);
    }

    // Clicks, through the window, the first link of the document that starts with the prefix.
    void clickLink(const QString& prefix)
    {
        QTextBrowser* links = page->linksWebView();
        QString href;
        const std::optional<QPoint> point = test::linkPoint(links, prefix, &href);
        ASSERT_TRUE(point) << prefix.toStdString();
        QScrollArea* scroller = page->scrollView();
        // Scrolls the outer area until the link lies 100 pixels below its top edge: a link at
        // content height 900 gives a scroll value of 800. For a link nearer the top the value
        // would be negative, and the scroll bar limits it to its minimum.
        scroller->verticalScrollBar()->setValue(links->viewport()->mapTo(scroller->widget(), *point).y() - 100);
        // Has to be worked out after scrolling, because scrolling moves the browser within the
        // page and an earlier position would miss the link.
        const QPoint at = links->viewport()->mapTo(page.get(), *point);
        // Makes sure the point really is in the visible part of the browser and not covered by
        // another widget. A fatal check here leaves only this helper; the calling test goes on to
        // its own checks.
        ASSERT_EQ(page->childAt(at), links->viewport());
        // The click goes to the window, not straight to the browser, so Qt itself decides which
        // widget receives it, as it does for a user.
        QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, at);
    }

    QList<VideoButton*> videoButtons() const
    {
        // The strip runs from left to right, so sorting by horizontal position gives the order of
        // the videos in the feed.
        QList<VideoButton*> buttons = page->videosView()->findChildren<VideoButton*>(Qt::FindDirectChildrenOnly);
        std::sort(buttons.begin(), buttons.end(), [](VideoButton* a, VideoButton* b) { return a->x() < b->x(); });
        return buttons;
    }

    LoopbackHttpPeer peer;
    // The music-metadata replies come from the test itself unless it says otherwise.
    LoopbackHttpPeer metadata;
    // Unanswered requests leave the sections at "Loading..." until the test posts a reply of its
    // own, so no real answer can arrive in between and overwrite it.
    LoopbackHttpPeer::Reply metadataReply = LoopbackHttpPeer::Reply::stall();
    LoopbackHttpPeer store;
    std::function<LoopbackHttpPeer::Reply(const QString& term)> albumsReplyFor;
    // A valid feed without entries, so a test that does not care about videos sees the "none
    // found" outcome and not an error.
    LoopbackHttpPeer::Reply feedReply = LoopbackHttpPeer::Reply::ok("<feed xmlns='http://www.w3.org/2005/Atom'/>");
    QByteArray thumbnail;
    std::shared_ptr<ENAPIController> controller;
    std::unique_ptr<ArtistView> page;
    test::RecordingUrlOpener urls;
    test::RecordingAlertPresenter alerts;
};

// --- Biography ---------------------------------------------------------------------------------

TEST(ArtistBiography, TheChosenBiographyFollowsTheSourcesPriorities)
{
    // The expected biography is given as an index into the list, so a case can also say which of
    // two entries from the same site must win.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, bool>> biographies; // site, truncated
        int chosen;                                           // index, or -1 for none
    };
    // Together the cases fix these rules: truncated texts never count, lastfm or last.fm beats
    // wikipedia, other named sites beat unknown ones, and three sites are never used. In the case
    // about letter case, "Wikipedia" and "LASTFM" both count as unknown sites, so the first one is
    // taken.
    const Case cases[] = {
        {"nothing", {}, -1},
        {"a truncated preferred one is passed over", {{"lastfm", true}, {"wikipedia", false}, {"amazon", false}}, 1},
        {"the preferred source wins wherever it stands", {{"wikipedia", false}, {"mtv", false}, {"lastfm", false}}, 2},
        {"its domain form too", {{"amazon", false}, {"last.fm", false}}, 1},
        {"of two from one site the first", {{"mtv", false}, {"mtv", false}}, 0},
        {"the ranks in order", {{"mog", false}, {"mtv", false}, {"aol", false}, {"amazon", false}, {"wikipedia", false}}, 4},
        {"never trouserpress, direct or myspace", {{"trouserpress", false}, {"direct", false}, {"myspace", false}}, -1},
        {"an unknown site beats nothing", {{"myspace", false}, {"elsewhere", false}}, 1},
        {"and loses to every named one", {{"elsewhere", false}, {"mog", false}}, 1},
        {"site names compare with their case", {{"Wikipedia", false}, {"LASTFM", false}}, 0},
        {"everything truncated", {{"lastfm", true}, {"wikipedia", true}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ENBiographyList list;
        for (const auto& [site, truncated] : c.biographies) {
            list << makeBiography(QLatin1String(site), QStringLiteral("text"), truncated);
        }
        const ENBiographyPtr chosen = ArtistView::chooseBiography(list);
        if (c.chosen < 0) {
            EXPECT_FALSE(chosen);
        } else {
            // This compares pointers, not contents. All the biographies in a case have the same
            // text, so comparing contents could not show that the right one of two "mtv" entries
            // was chosen.
            EXPECT_EQ(chosen, list.at(c.chosen));
        }
    }
}

TEST(ArtistBiography, TextsAreSplitIntoParagraphsCutAndFreedOfMarkup)
{
    // One character over the limit, while the next string is exactly at it. Together they catch a
    // cut that is off by one in either direction.
    const QString longText = QString(20001, QLatin1Char('a'));
    const QString exact = QString(20000, QLatin1Char('a'));
    // A character outside the basic plane straddling the cut.
    const QString pairAtCut = QString(19999, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x8E\xB5") + QStringLiteral("bc");
    // Two of the three sentences end in a full stop and two spaces, so the text must come out as
    // three paragraphs. It has no blank line of its own; a text that does is left unsplit.
    const QString doubleSpaced = QStringLiteral("First sentence of a long enough biography text.  Second one.  Third.");
    struct Case {
        const char* name;
        QString site;
        QString text;
        QString shown;
    };
    // In the pair case, 19,999 letters are followed by a character of two UTF-16 units, at indexes
    // 19,999 and 20,000. Cutting after 20,000 units would keep only its first half, so the whole
    // character is dropped and 19,999 letters remain before the dots.
    const Case cases[] = {
        {"paragraphs split at a full stop and two spaces", QStringLiteral("lastfm"), doubleSpaced,
         QStringLiteral("First sentence of a long enough biography text.\r\n\r\nSecond one.\r\n\r\nThird.")},
        {"blank-line texts stay as they are", QStringLiteral("amazon"), QStringLiteral("One.  Two.\n\nThree."),
         QStringLiteral("One.  Two.\n\nThree.")},
        {"a long text keeps its first 20,000 characters", QStringLiteral("amazon"), longText, exact + QStringLiteral(" ...")},
        {"20,000 characters are not cut", QStringLiteral("amazon"), exact, exact},
        {"a pair of code units is never split", QStringLiteral("amazon"), pairAtCut,
         QString(19999, QLatin1Char('a')) + QStringLiteral(" ...")},
        {"markup is shown as text", QStringLiteral("elsewhere"),
         QStringLiteral("<p>Rock &amp; <b>roll</b><br>again</p><p>Then</p>"), QStringLiteral("Rock & roll\r\nagain\r\n\r\nThen")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArtistView::biographyText(*makeBiography(c.site, c.text)), c.shown);
    }
}

TEST_F(ArtistPage, TheBiographyFieldTakesTheHeightOfItsText)
{
    const ENArtistPtr artist = makeArtist(QStringLiteral("Fox & Fable"));
    // Setting an artist puts the field back to its loading text and the holder to its starting
    // height of 100 at once, before any reply arrives.
    page->setArtist(artist);
    QLabel* field = page->biographyTextField();
    FlippedView* holder = page->biographyContentView();
    EXPECT_EQ(field->text(), QStringLiteral("Loading..."));
    EXPECT_EQ(holder->height(), 100);

    // A reply for an equal artist in another object is not for this page.
    post(ENAPIController::ArtistBiographySearchFinished, makeArtist(artist->name()), ENAPIController::BiographiesKey,
         QVariant::fromValue(ENBiographyList{makeBiography(QStringLiteral("wikipedia"))}));
    EXPECT_EQ(field->text(), QStringLiteral("Loading..."));

    // Repeated 200 times so that the text is much taller than the starting height and the growth
    // cannot be missed.
    const QString text = QString(QStringLiteral("Fox & Fable play long songs. ")).repeated(200);
    // Taken before the reply, to show that the text changes only the height of the field and that
    // the wrapping width stays put.
    const int width = field->width();
    post(ENAPIController::ArtistBiographySearchFinished, artist, ENAPIController::BiographiesKey,
         QVariant::fromValue(ENBiographyList{makeBiography(QStringLiteral("wikipedia"), text)}));
    EXPECT_EQ(field->text(), text);
    // The text is measured at 8 pixels less than the field's width, then 300 is added and the sum
    // rounded up. A measured height of 1234.2 would give 1534.2 and so a field 1535 high.
    const int expected = int(std::ceil(textHeightForWidth(text, field->font(), float(width - 8)) + 300.0f));
    EXPECT_EQ(field->width(), width);
    EXPECT_EQ(field->height(), expected);
    // The holder ends exactly at the bottom edge of the field, so the field's offset from the top
    // must be added to its height.
    EXPECT_EQ(holder->height(), field->y() + expected);

    // A failed request has no biographies: the field says so and keeps its size.
    const ENArtistPtr other = makeArtist(QStringLiteral("Other"), QStringLiteral("AR0000000000000002"));
    page->setArtist(other);
    // The new artist has already brought the holder back to 100. A failed reply replaces the text
    // but must not set off the measuring that a real biography does.
    post(ENAPIController::ArtistBiographySearchFinished, other, ENAPIController::BiographiesKey, QVariant(), false);
    EXPECT_EQ(field->text(), QStringLiteral("No biography available."));
    EXPECT_EQ(holder->height(), 100);
}

// --- Articles, reviews and links -----------------------------------------------------------------

// The links document as the page must write it, around the sections' HTML.
QString documentAround(const QString& sections)
{
    // The page's output is compared with this character by character, so a change of a single
    // space in the page's template has to be made here as well.
    return QStringLiteral(
               "<html><head><style type='text/css'>body, *, div {font-size:13px; background-color:transparent; "
               "font-family:Lucida Grande; padding:0; margin:0;}a {color:#1F4FA0; text-decoration:none;}h1 "
               "{font-size:24px; font-family:Lucida Grande; font-weight:normal; line-height:60px; margin-bottom:10px;}"
               "</style></head><body style='background-color: transparent'><div id='content' style='width:280px; "
               "overflow:hidden;'>")
        + sections + QStringLiteral("</div><br/><br/></body></html>");
}

TEST_F(ArtistPage, TheLinksDocumentEscapesEveryTextAndAddressOfTheReplies)
{
    // The service addresses come from the build settings, so the expected links follow the
    // configuration in place of fixed addresses.
    const QString rdio = BuildSettings::value(settings::RdioBaseUrl);
    const QString mog = BuildSettings::value(settings::MogBaseUrl);
    const QString rhapsody = BuildSettings::value(settings::RhapsodyBaseUrl);
    // The percent escapes here look like place markers to QString::arg, which fills the lowest
    // numbers first. Three arguments take %1, %2 and %3, so %20, %26 and %27 stay as written. A
    // fourth argument would replace %20.
    const QString streaming = QStringLiteral(
        "<a href='spotify:search:artist:\"Tom%20%26%20Jo%27s\"'>Tom &amp; Jo&#39;s on Spotify</a><br/><br/>"
        "<a href='%1/#/search/Tom%20%26%20Jo%27s'>Tom &amp; Jo&#39;s on Rdio</a><br/><br/>"
        "<a href='%2/m#search/Tom%20%26%20Jo%27s'>Tom &amp; Jo&#39;s on Mog</a><br/><br/>"
        "<a href='%3/#/search?query=Tom%20%26%20Jo%27s'>Tom &amp; Jo&#39;s on Rhapsody</a><br/><br/>")
                                  .arg(rdio, mog, rhapsody);
    const QString loading = QStringLiteral("Loading...<br/><br/>");
    // Only last.fm and iTunes show up in the expected section: the empty myspace address gives no
    // link, and neither does the aolmusic one. A QVariantMap sorts its keys, so last.fm standing
    // before iTunes is the page's own order.
    const QVariantMap withoutAmazon{
        {QStringLiteral("lastfm_url"), QStringLiteral("http://fm.test/Tom")},
        {QStringLiteral("itunes_url"), QStringLiteral("http://it.test/it's")},
        {QStringLiteral("myspace_url"), QStringLiteral("")},
        {QStringLiteral("aolmusic_url"), QStringLiteral("http://aol.test/")},
    };
    // An absent value means the reply has not come yet and shows "Loading...". An empty list or
    // map means it came with nothing and shows the "none found" line.
    struct Case {
        const char* name;
        std::optional<ENArticleList> blogs;
        std::optional<ENReviewList> reviews;
        std::optional<QVariantMap> links;
        QString sections;
    };
    // With an empty map the streaming links are left out too, though they need only the artist's
    // name. In the last case tags are removed from titles before escaping, so "<b>x</b> & y"
    // becomes "x &amp; y". Addresses keep every character in escaped form, so an apostrophe cannot
    // end the single-quoted href early.
    const Case cases[] = {
        {"while loading", std::nullopt, std::nullopt, std::nullopt,
         QStringLiteral("<h1>Blogs</h1>") + loading + QStringLiteral("<h1>Reviews</h1>") + loading + QStringLiteral("<h1>Links</h1>") + loading},
        {"nothing found", ENArticleList{}, ENReviewList{}, QVariantMap{},
         QStringLiteral("<h1>Blogs</h1>No blogs found.<br/><br/><h1>Reviews</h1>No reviews found.<br/><br/>"
                        "<h1>Links</h1>No links found.<br/><br/>")},
        {"titles as plain text, addresses with their apostrophes escaped",
         ENArticleList{makeItem<ENArticle>(QStringLiteral("<b>x</b> & y"), QStringLiteral("http://blog.test/it's")),
                       makeItem<ENArticle>(QStringLiteral("Second"), QStringLiteral("http://blog.test/2?a=1&b=2"))},
         ENReviewList{makeItem<ENReview>(QStringLiteral("<script>alert(1)</script>"), QStringLiteral("http://r.test/'><b>"))},
         withoutAmazon,
         QStringLiteral("<h1>Blogs</h1><a href='http://blog.test/it&#39;s'>x &amp; y</a><br/><br/>"
                        "<a href='http://blog.test/2?a=1&amp;b=2'>Second</a><br/><br/>"
                        "<h1>Reviews</h1><a href='http://r.test/&#39;&gt;&lt;b&gt;'>alert(1)</a><br/><br/>"
                        "<h1>Links</h1><a href='http://fm.test/Tom'>Tom &amp; Jo&#39;s on last.fm</a><br/><br/>"
                        "<a href='http://it.test/it&#39;s'>Tom &amp; Jo&#39;s on iTunes</a><br/><br/>")
             + streaming},
    };
    const ENArtistPtr artist = makeArtist(QStringLiteral("Tom & Jo's"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Converted to standard strings so that a mismatch is printed as readable text.
        EXPECT_EQ(ArtistView::linksDocument(*artist, c.blogs, c.reviews, c.links).toStdString(),
                  documentAround(c.sections).toStdString());
    }
}

TEST_F(ArtistPage, FailedArticleRequestsEndInTheirNoneFoundLines)
{
    const ENArtistPtr artist = makeArtist(QStringLiteral("Fox & Fable"));
    page->setArtist(artist);
    // One loading line for each of blogs, reviews and links.
    EXPECT_EQ(page->linksHtml().count(QStringLiteral("Loading...")), 3);
    post(ENAPIController::ArtistBlogSearchFinished, artist, ENAPIController::BlogsKey, QVariant(), false);
    post(ENAPIController::ArtistReviewSearchFinished, artist, ENAPIController::ReviewsKey, QVariant(), false);
    post(ENAPIController::ArtistURLRequestFinished, artist, ENAPIController::URLsKey, QVariant(), false);
    EXPECT_FALSE(page->linksHtml().contains(QStringLiteral("Loading...")));
    EXPECT_TRUE(page->linksHtml().contains(QStringLiteral("No blogs found.")));
    EXPECT_TRUE(page->linksHtml().contains(QStringLiteral("No reviews found.")));
    EXPECT_TRUE(page->linksHtml().contains(QStringLiteral("No links found.")));
}

TEST_F(ArtistPage, TheLinksSectionIsAsTallAsItsDocument)
{
    const ENArtistPtr artist = makeArtist(QStringLiteral("Fox & Fable"));
    page->setArtist(artist);
    // Noted before the replies so that the test can show the section really grew, and not just
    // that two heights agree.
    const int loadingHeight = page->linksView()->height();
    ENArticleList blogs;
    for (int i = 0; i < 5; ++i) {
        blogs << makeItem<ENArticle>(QStringLiteral("A rather long article title number %1 about the band").arg(i),
                                     QStringLiteral("http://blog.test/%1").arg(i));
    }
    postLinks(artist, blogs, {}, {{QStringLiteral("lastfm_url"), QStringLiteral("http://fm.test/")}});
    QTextBrowser* browser = page->linksWebView();
    // The document's height can be fractional, and rounding down would leave part of the last line
    // cut off: 412.5 must become 413.
    const int height = int(std::ceil(browser->document()->size().height()));
    EXPECT_GT(height, loadingHeight);
    EXPECT_EQ(page->linksView()->height(), height);
    EXPECT_EQ(page->linksView()->width(), browser->width());
    EXPECT_EQ(browser->height(), height);
    // A range of 0 means the browser has nothing to scroll by itself; moving through the links is
    // left to the page's outer scroll area.
    EXPECT_EQ(browser->verticalScrollBar()->maximum(), 0);
}

TEST_F(ArtistPage, LinkClicksGoToTheDesktopAndTheDocumentStays)
{
    // Starts with no schemes handled, which is what makes the first click on the Spotify link end
    // in the alert.
    SchemeHandlers handlers;
    const ENArtistPtr artist = makeArtist(QStringLiteral("Fox & Fable"));
    page->setArtist(artist);
    postLinks(artist,
              {makeItem<ENArticle>(QStringLiteral("On the web"), QStringLiteral("http://blog.test/1")),
               makeItem<ENArticle>(QStringLiteral("A script"), QStringLiteral("javascript:alert(1)")),
               makeItem<ENArticle>(QStringLiteral("A file"), QStringLiteral("file:///etc/passwd"))},
              {makeItem<ENReview>(QStringLiteral("Other app"), QStringLiteral("spotify:user:someone"))},
              {{QStringLiteral("lastfm_url"), QStringLiteral("http://fm.test/fox")}});
    QTextBrowser* browser = page->linksWebView();
    // Kept for comparison at the end. A QTextBrowser follows links by default, which would replace
    // the document after a click.
    const QString document = browser->toHtml();

    clickLink(QStringLiteral("http://blog.test/1"));
    ASSERT_TRUE(waitUntil([&] { return !urls.opened.isEmpty(); }));
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl(QStringLiteral("http://blog.test/1"))});

    // Links from a reply that are no web address never leave the program, not even a
    // streaming service's.
    for (const char* refused : {"javascript:", "file:", "spotify:user"}) {
        clickLink(QLatin1String(refused));
    }
    clickLink(BuildSettings::value(settings::RdioBaseUrl));
    // This count covers two things at once: the three refused links opened nothing, and the Rdio
    // link did open. Had a refused one got through, there would be more than two entries.
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened.at(1), QUrl(BuildSettings::value(settings::RdioBaseUrl) + QStringLiteral("/#/search/Fox%20%26%20Fable")));

    // The page's own Spotify link: opened when an application takes it, else the alert.
    clickLink(QStringLiteral("spotify:search"));
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts.front().messageText, QStringLiteral("Can't open Spotify."));
    EXPECT_EQ(alerts.alerts.front().informativeText, QStringLiteral("Please ensure you have the Spotify Mac App installed."));
    EXPECT_EQ(urls.opened.size(), 2);
    // The same link is clicked again with only the lookup's answer changed, so the different
    // outcome must come from asking it at the time of the click.
    handlers.handled << QStringLiteral("spotify");
    clickLink(QStringLiteral("spotify:search"));
    ASSERT_EQ(urls.opened.size(), 3);
    EXPECT_EQ(urls.opened.at(2).scheme(), QStringLiteral("spotify"));
    EXPECT_EQ(alerts.alerts.size(), 1u);

    EXPECT_EQ(browser->toHtml(), document);
    // An empty source shows that the browser never loaded any address of its own.
    EXPECT_TRUE(browser->source().isEmpty());
}

// --- Showing an artist -------------------------------------------------------------------------

TEST_F(ArtistPage, TheSameArtistObjectReloadsNothingAndAnEqualOneEverything)
{
    // Counts every notification from this controller whose name ends in "Finished", including
    // those the test posts itself. Later checks therefore work with differences from a noted
    // value.
    int finished = 0;
    const NotificationObserver counting = NotificationCenter::defaultCenter().addObserver(
        QString(), controller->notificationObject(), [&](const Notification& n) { finished += n.name.endsWith(QLatin1String("Finished")); });
    // The replies are held so that the test decides when they arrive. They are failures, so had
    // the page accepted them, its sections would have switched from "Loading..." to their "none
    // found" lines.
    metadataReply = LoopbackHttpPeer::Reply::held(LoopbackHttpPeer::Reply::withStatus(500));
    const ENArtistPtr artist = makeArtist(QStringLiteral("Fox & Fable"));
    page->setArtist(artist);
    ASSERT_TRUE(metadata.waitForRequests(4));
    ASSERT_TRUE(peer.waitForRequests(1));
    QStringList paths;
    for (const http::HttpRequest& request : metadata.requests()) {
        paths << QString::fromLatin1(request.path());
    }
    // The four requests can arrive in any order, so the paths are sorted before being compared.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/api/v4/artist/biographies"), QStringLiteral("/api/v4/artist/blogs"),
                                  QStringLiteral("/api/v4/artist/reviews"), QStringLiteral("/api/v4/artist/urls")}));
    EXPECT_EQ(peer.requests().first().path(), "/feeds/api/videos");

    postLinks(artist, {}, {}, {});
    page->setArtist(artist);
    test::spin(100); // nothing more is asked
    EXPECT_EQ(metadata.requestCount(), 4);
    EXPECT_EQ(peer.requestCount(), 1);
    EXPECT_TRUE(page->linksHtml().contains(QStringLiteral("No links found.")));

    // An equal artist in a new object is another artist; the first one's late replies are
    // not for it.
    page->setArtist(makeArtist(artist->name()));
    EXPECT_EQ(page->linksHtml().count(QStringLiteral("Loading...")), 3);
    EXPECT_EQ(page->biographyTextField()->text(), QStringLiteral("Loading..."));
    // Taken after postLinks has already raised the count by three. Waiting for four more proves
    // that the old artist's replies have been handled; without that wait, the unchanged
    // "Loading..." lines would prove nothing.
    const int before = finished;
    metadata.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return finished == before + 4; }));
    EXPECT_EQ(page->linksHtml().count(QStringLiteral("Loading...")), 3);
    EXPECT_EQ(page->biographyTextField()->text(), QStringLiteral("Loading..."));
    // Eight is the first artist's four plus the second's four. Waiting for them here makes sure
    // the next release has something to let go.
    ASSERT_TRUE(metadata.waitForRequests(8));
    ASSERT_TRUE(peer.waitForRequests(2));

    // Without an artist the page keeps what it shows and takes no more replies.
    page->setArtist(nullptr);
    EXPECT_FALSE(page->artist());
    metadata.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return finished == before + 8; }));
    EXPECT_EQ(page->linksHtml().count(QStringLiteral("Loading...")), 3);
}

// --- Videos ------------------------------------------------------------------------------------

TEST_F(ArtistPage, TheVideosStripLaysOutThumbnailsAndTitles)
{
    // Must be set before the artist, because setting the artist is what starts the video search.
    feedReply = LoopbackHttpPeer::Reply::ok(feedOf(4, peer.url(QString())));
    page->setArtist(makeArtist(QStringLiteral("Fox & Fable")));
    EXPECT_EQ(page->videosLabel()->text(), QStringLiteral("Loading Videos..."));
    EXPECT_TRUE(page->videosLabel()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return page->videos().size() == 4; }));
    EXPECT_TRUE(page->videosLabel()->isHidden());
    EXPECT_EQ(page->videosView()->height(), 150);
    // A left margin of 20 plus four columns of 160 makes 660.
    EXPECT_EQ(page->videosView()->width(), 660);

    const QList<VideoButton*> buttons = videoButtons();
    ASSERT_EQ(buttons.size(), 4);
    QList<QLabel*> titles;
    for (QLabel* label : page->videosView()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // The status label is a direct child of the strip as well and would otherwise be counted
        // as a fifth title.
        if (label != page->videosLabel()) {
            titles << label;
        }
    }
    std::sort(titles.begin(), titles.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    ASSERT_EQ(titles.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Columns are 160 apart after the margin of 20. The third button, i = 2, starts at 340 and
        // its title at 345, which leaves 5 pixels on either side of a 150 wide title. Titles start
        // 7 pixels below the 120 high buttons.
        EXPECT_EQ(buttons.at(i)->geometry(), QRect(20 + 160 * i, 0, 160, 120));
        EXPECT_EQ(ArtistView::tag(buttons.at(i)), i);
        EXPECT_EQ(titles.at(i)->geometry(), QRect(25 + 160 * i, 127, 150, 20));
        EXPECT_EQ(titles.at(i)->text(), QStringLiteral("Video %1").arg(i));
        // Titles come from the feed, and a QLabel left to detect the format would render markup
        // found in them.
        EXPECT_EQ(titles.at(i)->textFormat(), Qt::PlainText);
    }
    EXPECT_TRUE(waitUntil([&] { return !buttons.first()->thumbnailView()->image().isNull(); }));

    // The next artist starts the strip again.
    feedReply = LoopbackHttpPeer::Reply::ok(feedOf(0, peer.url(QString())));
    page->setArtist(makeArtist(QStringLiteral("Nobody")));
    // Checked without waiting: the old buttons have to go as soon as the artist changes, not when
    // the new feed arrives.
    EXPECT_TRUE(videoButtons().isEmpty());
    EXPECT_EQ(page->videosView()->width(), 150);
    ASSERT_TRUE(waitUntil([&] { return page->videosLabel()->text() == QStringLiteral("No videos found."); }));
    EXPECT_TRUE(page->videosLabel()->isVisible());

    // The body is a good feed with three videos, so this shows that the status alone makes it an
    // error and that the body is not used.
    feedReply = LoopbackHttpPeer::Reply::withStatus(500, feedOf(3, peer.url(QString())));
    page->setArtist(makeArtist(QStringLiteral("Broken")));
    ASSERT_TRUE(waitUntil([&] { return page->videosLabel()->text() == QStringLiteral("Error loading videos."); }));
    EXPECT_TRUE(page->videosLabel()->isVisible());
    EXPECT_TRUE(videoButtons().isEmpty());
}

TEST_F(ArtistPage, AnEarlierArtistsVideoSearchIsDetached)
{
    // The first artist's feed has two videos, the second's three; both are held.
    peer.setResponder([this](const http::HttpRequest& request) {
        // The different counts tell which artist's answer was used. Two videos would mean the
        // first search got through, five that both were added together.
        const int count = request.query().queryItemValue(QStringLiteral("q")) == QStringLiteral("First") ? 2 : 3;
        return LoopbackHttpPeer::Reply::held(LoopbackHttpPeer::Reply::ok(feedOf(count, peer.url(QString()))));
    });
    page->setArtist(makeArtist(QStringLiteral("First")));
    // Waits until the first search has really reached the server, so that it is under way when the
    // artist changes.
    ASSERT_TRUE(waitUntil([&] { return peer.heldCount() == 1; }));
    page->setArtist(makeArtist(QStringLiteral("Second")));
    ASSERT_TRUE(waitUntil([&] { return peer.heldCount() == 2; }));
    peer.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !page->videos().isEmpty(); }));
    test::spin(200); // the first artist's answer, had it come, would have come by now
    EXPECT_EQ(page->videos().size(), 3);
    EXPECT_EQ(videoButtons().size(), 3);
}

TEST_F(ArtistPage, ClickingAVideoOpensItsWatchPageOnce)
{
    feedReply = LoopbackHttpPeer::Reply::ok(feedOf(2, peer.url(QString())));
    page->setArtist(makeArtist(QStringLiteral("Fox & Fable")));
    ASSERT_TRUE(waitUntil([&] { return videoButtons().size() == 2; }));
    // The player pauses first, then the watch page opens.
    QList<qsizetype> openedWhenPaused;
    // Notes how many addresses had been opened at each change of the player's state. A single
    // entry of 0 therefore means exactly one change, and that it came before the watch page was
    // opened.
    const NotificationObserver paused = NotificationCenter::defaultCenter().addObserver(
        OVPlayer::stateNotificationName(), nullptr, [&](const Notification&) { openedWhenPaused << urls.opened.size(); });
    VideoButton* second = videoButtons().at(1);
    const QPoint at = second->mapTo(page.get(), second->rect().center());
    QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil([&] { return !urls.opened.isEmpty(); }));
    // Leaves time for a second opening to show itself, since the wait above ends as soon as the
    // first one is seen.
    test::spin(50);
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl(peer.url(QStringLiteral("/watch?v=1")))});
    EXPECT_EQ(openedWhenPaused, QList<qsizetype>{0});
    // The button must be fully opaque again once the click is over.
    EXPECT_EQ(second->alphaValue(), 1.0);
}

// --- Albums ------------------------------------------------------------------------------------

TEST_F(ArtistPage, TheAlbumsStripListsTopHitsFirstThenTheStoresAlbums)
{
    // The store gives two albums and the page puts its own top hits entry in front, which makes
    // the three expected below.
    albumsReplyFor = [this](const QString& term) { return albumsFor(term, 2); };
    page->setArtist(makeArtist(QStringLiteral("Fox & Fable")));
    EXPECT_EQ(page->albumsLabel()->text(), QStringLiteral("Loading..."));
    EXPECT_TRUE(page->albumsLabel()->isVisible());
    EXPECT_EQ(page->albumsView()->height(), 150);
    ASSERT_TRUE(waitUntil([&] { return page->albums().size() == 3; }));
    ASSERT_EQ(albumSearches(), 1);
    const QUrlQuery asked = store.requests().first().query();
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("country")), AppleStore::currentStore()->code());

    EXPECT_TRUE(page->albumsLabel()->isHidden());
    // The first button starts at 73 and each takes 110, so three give 73 + 330 = 403. Buttons are
    // 90 high, which leaves gaps of 20.
    EXPECT_EQ(page->albumsView()->height(), 403);
    const QList<AlbumButton*> buttons = albumButtons();
    ASSERT_EQ(buttons.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons.at(i)->geometry(), QRect(0, 73 + 110 * i, 300, 90));
        // The tag is the button's index in albums(), so the buttons and the list have to keep the
        // same order.
        EXPECT_EQ(ArtistView::tag(buttons.at(i)), i);
        EXPECT_EQ(buttons.at(i)->album(), page->albums().at(i));
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<OVAlbumTopSongsiTunes>(page->albums().first()));
    // The top hits entry holds index 0, so the store's first album, "Record 0", is found on the
    // second button.
    EXPECT_EQ(buttons.at(1)->titleLabel()->text(), QStringLiteral("Record 0"));
    EXPECT_TRUE(waitUntil([&] { return !buttons.at(1)->artworkView()->image().isNull(); }));
}

TEST_F(ArtistPage, WithoutAlbumsTheStripSaysSoAndPointsAtTheStoreSettings)
{
    const QString plain = QStringLiteral("No music was found for this artist.");
    struct Case {
        const char* name;
        const char* storeCode;
        int albums;
        int status;
        bool hint;
        int height;
    };
    // Only the chosen store decides whether the hint appears: "us" and "ch" both return no albums,
    // yet only "ch" gets it. For the failed search the album count is never used, since the reply
    // is just its status.
    const Case cases[] = {
        {"no albums", "us", 0, 200, false, 250},
        {"a failed search", "us", 2, 500, false, 250},
        {"a store without music", "ch", 0, 200, true, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store has to be in place before the artist is set, since that starts the search.
        UserDefaults::standard().setString(QLatin1String(c.storeCode), AppleStore::StoreDefaultsKey);
        albumsReplyFor = [&](const QString& term) {
            return c.status == 200 ? albumsFor(term, c.albums)
                                   : LoopbackHttpPeer::Reply::withStatus(c.status);
        };
        // A new artist object each time makes the page search again and go back to "Loading...".
        // With the same object nothing would reload, and the wait below would end at once on the
        // previous case's text.
        page->setArtist(makeArtist(QStringLiteral("Fox & Fable")));
        ASSERT_TRUE(waitUntil([&] { return page->albumsLabel()->text() != QStringLiteral("Loading..."); }));
        EXPECT_TRUE(page->albumsLabel()->isVisible());
        EXPECT_EQ(page->albumsView()->height(), c.height);
        EXPECT_TRUE(albumButtons().isEmpty());
        const QString text = page->albumsLabel()->text();
        EXPECT_TRUE(text.startsWith(plain));
        EXPECT_EQ(text.contains(QStringLiteral("Try changing your iTunes Store country settings in Preferences")), c.hint);
    }
    // The message depends on the current store, so the store is set here explicitly and the check
    // does not lean on which case ran last.
    UserDefaults::standard().setString(QStringLiteral("ch"), AppleStore::StoreDefaultsKey);
    EXPECT_EQ(ArtistView::noMusicMessage(),
              plain + QStringLiteral(" This might be because iTunes music is limited in your country.\r\n\r\nTry changing "
                                     "your iTunes Store country settings in Preferences (in the Lumora Music menu in the top "
                                     "left). Try setting it to the US store if your country doesn't seem to work."));
}

TEST_F(ArtistPage, AChangeOfStoreSearchesAgainOnlyForAShownArtist)
{
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("iTunesStoreChanged"), nullptr);
    // Nothing happens that could be waited for, so the test lets some time pass and then checks
    // that the count is still zero.
    test::spin(100); // no search follows
    EXPECT_EQ(albumSearches(), 0);

    albumsReplyFor = [this](const QString& term) { return albumsFor(term, 1); };
    page->setArtist(makeArtist(QStringLiteral("Fox & Fable")));
    // Two buttons: the top hits entry and the one album from the store.
    ASSERT_TRUE(waitUntil([&] { return albumButtons().size() == 2; }));
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("iTunesStoreChanged"), nullptr);
    // The strip is emptied while the notification is being posted, so the two buttons waited for
    // next can only come from the new search.
    EXPECT_TRUE(albumButtons().isEmpty());
    EXPECT_EQ(page->albumsLabel()->text(), QStringLiteral("Loading..."));
    ASSERT_TRUE(waitUntil([&] { return albumButtons().size() == 2; }));
    EXPECT_EQ(albumSearches(), 2);
}

TEST_F(ArtistPage, AnEarlierArtistsAlbumsAreNotShown)
{
    // The first artist's answer is held until the second artist's page is up.
    albumsReplyFor = [this](const QString& term) {
        // With the top hits entry added, the first artist would show five albums and the second
        // two, so the final count tells whose answer is on the page.
        const LoopbackHttpPeer::Reply reply = albumsFor(term, term == QStringLiteral("First") ? 4 : 1);
        return term == QStringLiteral("First") ? LoopbackHttpPeer::Reply::held(reply) : reply;
    };
    page->setArtist(makeArtist(QStringLiteral("First")));
    // The artist may change only after the first search has reached the store; otherwise there
    // might be no late answer to test.
    ASSERT_TRUE(waitUntil([&] { return store.heldCount() == 1; }));
    page->setArtist(makeArtist(QStringLiteral("Second")));
    ASSERT_TRUE(waitUntil([&] { return page->albums().size() == 2; }));
    store.releaseAll();
    test::spin(200); // the first artist's albums arrive and are dropped
    EXPECT_EQ(page->albums().size(), 2);
    EXPECT_EQ(albumButtons().size(), 2);
}

// --- Favourites and sharing --------------------------------------------------------------------

TEST_F(ArtistPage, TheFavouriteToggleAddsTheArtistFirstAndRemovesItAgain)
{
    // With another favourite already in the list, "first" means something: in an empty list a new
    // entry would be first wherever it was put.
    Favorite::addFavoriteByName(QStringLiteral("Already Here"), QStringLiteral("AR9"), false);
    // There is nothing to add before an artist is shown, so the toggle starts out disabled.
    EXPECT_FALSE(page->favButton()->isEnabled());
    const ENArtistPtr artist = makeArtist(QStringLiteral("Fox & Fable"));
    page->setArtist(artist);
    EXPECT_TRUE(page->favButton()->isEnabled());
    EXPECT_EQ(page->favLabel()->text(), QStringLiteral("Add to\r\nFavorites"));
    EXPECT_EQ(page->favButton()->accessibleName(), QStringLiteral("Add to Favorites"));
    const auto clickToggle = [&] {
        // The position is worked out anew for every click, so the helper still hits the button if
        // the page's layout moves between clicks.
        QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {}, page->favButton()->mapTo(page.get(), page->favButton()->rect().center()));
    };

    clickToggle();
    ASSERT_EQ(Favorite::favorites().size(), 2);
    EXPECT_EQ(Favorite::favorites().first()->enIdentifier(), artist->identifier());
    EXPECT_EQ(Favorite::favorites().first()->artistName(), QStringLiteral("Fox & Fable"));
    EXPECT_EQ(page->favLabel()->text(), QStringLiteral("Remove from\r\nFavorites"));

    clickToggle();
    ASSERT_EQ(Favorite::favorites().size(), 1);
    // The size alone would not show which favourite was removed, so the artist is looked up as
    // well.
    EXPECT_FALSE(Favorite::findByArtist(*artist));
    EXPECT_EQ(page->favLabel()->text(), QStringLiteral("Add to\r\nFavorites"));

    // Added elsewhere (the map's node menu): the caption follows.
    Favorite::addFavoriteByName(artist->name(), artist->identifier(), true);
    // No click and no waiting here: the page must update its caption while the favourite is being
    // added.
    EXPECT_EQ(page->favLabel()->text(), QStringLiteral("Remove from\r\nFavorites"));
}

TEST_F(ArtistPage, SharesNameTheArtistWithoutAPicture)
{
    page->setArtist(makeArtist(QStringLiteral("Fox & Fable")));
    const QString web = BuildSettings::value(settings::ProductWebUrl);
    const QString facebook = BuildSettings::value(settings::ProductFacebookUrl);
    QString subject;
    QString body;
    QImage image;
    // E-mail and Facebook texts end in different product addresses, the web page and the Facebook
    // page, while the tweet names an account and has no link. All three start with the same
    // sentence, so a change of wording affects each of them.
    page->prepareEmail(&subject, &body, &image);
    EXPECT_EQ(subject, QStringLiteral("\u266B I discovered Fox & Fable when I was using Lumora on my Mac."));
    EXPECT_EQ(body, QStringLiteral("\u266B I discovered Fox & Fable when I was using Lumora on my Mac.\r\nCheck it out at ") + web);
    EXPECT_EQ(page->prepareTweet(&image), QStringLiteral("\u266B I discovered Fox & Fable when I was using Lumora on my Mac via @lumora"));
    EXPECT_EQ(page->prepareFacebook(&image),
              QStringLiteral("\u266B I discovered Fox & Fable when I was using Lumora on my Mac. Check it out at ") + facebook);
    // The one image is passed to all three calls, so this single check at the end shows that none
    // of them left a picture in it.
    EXPECT_TRUE(image.isNull());
}

} // namespace
} // namespace lumora
