/*
 * Runs the artist image store against two loopback servers, one answering the image search and one
 * serving pictures. A download request goes through the controller to the search, the URLs in the
 * reply are ranked and tried in turn, and the first usable picture is scaled to the registered
 * sizes, written to the cache directory and announced by notifications. Failed searches put the
 * default picture in place in memory alone. The tests wait for a notification or a request before
 * checking, because the work finishes in the event loop after the call has returned.
 */
#include "platform/BuildSettingKeys.h"
#include "webservices/imagestore/LMImageStoreFixtures.h"

#include "platform/BuildSettings.h"
#include "platform/Exception.h"
#include "platform/XdgPaths.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/imagestore/ENArtistImageStore.h"
#include "foundation/strings/LMArrayAdditions.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;
using Reply = LoopbackHttpPeer::Reply;

namespace {

// URLs go into the XML unescaped, so callers must pass none with "&" or "<". A failure reply still
// lists its images, which lets a test show that the status code decides and not the list.
QByteArray imagesReply(const QStringList& urls, bool success = true)
{
    QByteArray images;
    for (const QString& url : urls) {
        images += "<image><url>" + url.toUtf8() + "</url><license><type>unknown</type></license></image>";
    }
    const QByteArray status = success ? "<status><version>4.2</version><code>0</code><message>Success</message></status>"
                                      : "<status><version>4.2</version><code>5</code><message>Unknown artist</message></status>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response version=\"4.2\">" + status
        + "<start>0</start><images>" + images + "</images></response>";
}

class ENArtistImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildSettings::setOverride(settings::EchonestBaseUrl, api.url(QStringLiteral("/api/v4/")));
        // The picture server can be reached under more than one host name; a URL built with
        // "localhost" gets the preferred rank and the others do not.
        BuildSettings::setOverride(settings::PreferredImageHostSuffix, QStringLiteral("localhost"));
        controller = ENAPIController::create(QStringLiteral("KEY0123456789ABCD"));
        artist = std::make_shared<ENArtist>(QStringLiteral("ARH6W4X1187B99274F"), QStringLiteral("Hollow Pines"));
    }
    // Runs after a fatal assertion too, so no override leaks into the next test.
    void TearDown() override { BuildSettings::clearOverrides(); }

    // Every call gives a store with empty memory over the same controller and cache directory, so
    // a second store stands for a restart of the program.
    std::unique_ptr<ENArtistImageStore> makeStore()
    {
        auto store = std::make_unique<ENArtistImageStore>(controller, QStringLiteral("ArtistImages"));
        store->addImageSize({70, 70});
        store->addImageSize({100, 100});
        // A flat mid-grey that the failure test can recognise by a single pixel after scaling.
        QImage placeholder(20, 20, QImage::Format_RGB32);
        placeholder.fill(QColor(128, 128, 128));
        store->setDefaultImage(placeholder);
        return store;
    }

    // Both markers take the same side, so 70 gives "/ArtistImages/70x70/" and the identifier. The
    // ending is .jpg even when the picture arrived as PNG.
    QString file(int side) const
    {
        return XdgPaths::bundleCacheDirectory() + QStringLiteral("/ArtistImages/%1x%1/ARH6W4X1187B99274F.jpg").arg(side);
    }

    // The servers are declared before the controller, and members are destroyed in reverse order,
    // so they outlive it.
    LoopbackHttpPeer api;
    PictureHost pictures;
    std::shared_ptr<ENAPIController> controller;
    ENArtistPtr artist;
};

} // namespace

// Lower ranks are tried first. A host ending in the preferred suffix counts -2 and a path ending
// in .jpg or .jpeg -1, so both together give -3. The ending is compared with case, a query after
// the path is ignored, and a host that merely contains the suffix gains nothing.
TEST(ENArtistImageStoreRanking, PreferredHostAndPicturePathsComeFirst)
{
    struct Case {
        const char* url;
        double rank;
    };
    const Case cases[] = {
        {"http://img.pictures.example/a/b.jpg", -3},
        {"http://img.pictures.example/a/b.jpeg", -3},
        {"http://img.pictures.example/a/b.png", -2},
        {"http://other.example/a/b.jpg", -1},
        {"http://other.example/a/b.JPG", 0},
        {"http://other.example/a/b.png", 0},
        {"http://other.example/b.jpg?size=large", -1},
        {"http://pictures.example.evil.test/b.png", 0},
        {"not a url", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ENArtistImageStore::rankForImageURL(QLatin1String(c.url), QStringLiteral("pictures.example")), c.rank);
    }
    // Equal ranks keep the reply's order.
    EXPECT_EQ(sortedArrayUsingRankArray(QStringList{"a", "b", "c", "d", "e"}, QList<double>{0, -1, 0, -3, -1}),
        (QStringList{"d", "b", "e", "a", "c"}));
}

TEST_F(ENArtistImageStoreTest, TriesTheRankedCandidatesAndServesARestartFromDisk)
{
    // The reply lists the candidates in the reverse of their ranks, 0, -1 and -2. The best one
    // answers with a page instead of a picture and the next with status 410, so the store has to
    // go through all three.
    pictures.serve("/pref.png", "<html>the preferred host's page</html>", "text/html");
    pictures.serve("/other.jpg", "gone", "text/plain", 410);
    pictures.serve("/first.png", encodedPicture(bandedPicture(300, 200), "png"), "image/png");
    api.setDefaultReply(Reply::xml(imagesReply({pictures.url("/first.png"), pictures.url("/other.jpg"),
        pictures.url("/pref.png", QStringLiteral("localhost"))})));
    {
        auto store = makeStore();
        StoreNotifications notifications(store.get());
        store->downloadImageFor(artist);
        ASSERT_TRUE(waitUntil([&] { return notifications.names().contains(QStringLiteral("ENItemImageReceived")); }));
        EXPECT_EQ(api.requestCount(), 1);
        EXPECT_TRUE(api.requests()[0].target.contains("/artist/images?"));
        EXPECT_EQ(pictures.requested(), (QList<QByteArray>{"/pref.png", "/other.jpg", "/first.png"}));
        EXPECT_EQ(notifications.names(),
            (QStringList{QStringLiteral("ENWillSendRequest"), QStringLiteral("LMItemImageChanged"),
                QStringLiteral("ENItemImageReceived")}));
        // Index 1 is the change notification, as the exact list above has just established.
        const QVariant announced = notifications.posted[1].userInfo.value(QStringLiteral("artist"));
        EXPECT_EQ(announced.value<ENArtistPtr>(), artist);
        // The 300 by 200 source is scaled until it covers the square with its proportions kept:
        // height 70, width 300 * 70 / 200 = 105.
        EXPECT_EQ(store->imageForItem(artist, {70, 70}).size(), QSize(105, 70));
        EXPECT_TRUE(QFile::exists(file(70)));
        EXPECT_TRUE(QFile::exists(file(100)));
    }
    // Another run: the same artist, as a new record, comes from the files without a request.
    auto store = makeStore();
    const auto again = std::make_shared<ENArtist>(QStringLiteral("ARH6W4X1187B99274F"), QStringLiteral("Hollow Pines"));
    EXPECT_TRUE(store->hasImagesForItem(again));
    store->downloadImageFor(again);
    // Leaves time for an unwanted request to arrive; checking at once would pass even if one were
    // on its way.
    spin(100);
    EXPECT_EQ(api.requestCount(), 1);
    // The picture read back from its file is exactly square, unlike the wider one the first store
    // held in memory.
    EXPECT_EQ(store->imageForItem(again, {100, 100}).size(), QSize(100, 100));
    // An images reply that someone else asked for fetches nothing for a complete artist.
    controller->getArtistImagesOf(again);
    // The count runs on from the first search, so 2 means one new request.
    ASSERT_TRUE(api.waitForRequests(2));
    spin(200);
    EXPECT_EQ(pictures.requested().size(), 3);
}

TEST_F(ENArtistImageStoreTest, FailedSearchesStoreTheDefaultForThisRunOnly)
{
    struct Case {
        const char* name;
        Reply reply;
    };
    const Case cases[] = {
        {"service failure", Reply::xml(imagesReply({QStringLiteral("http://127.0.0.1:1/x.jpg")}, false))},
        {"no images", Reply::xml(imagesReply({}))},
        {"HTTP error", Reply::withStatus(503, "busy")},
        {"every candidate an HTML page", Reply::xml(imagesReply({pictures.url("/a.html"), pictures.url("/b.html")}))},
    };
    pictures.serve("/a.html", "<html>a</html>", "text/html");
    pictures.serve("/b.html", "<html>b</html>", "text/html");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.setDefaultReply(c.reply);
        // A new store for each row, so the default kept for the previous failure cannot satisfy
        // this one.
        auto store = makeStore();
        StoreNotifications notifications(store.get());
        store->downloadImageFor(artist);
        ASSERT_TRUE(waitUntil([&] { return notifications.names().contains(QStringLiteral("LMItemImageChanged")); }));
        const QImage shown = store->imageForItem(artist, {70, 70});
        ASSERT_FALSE(shown.isNull());
        // The middle of the 70 by 70 picture; the tolerance of 3 allows for small colour shifts.
        EXPECT_NEAR(qRed(shown.pixel(35, 35)), 128, 3);
        EXPECT_FALSE(QFile::exists(file(70)));
        // A fresh store knows nothing of the failure, so a later run is free to search again.
        EXPECT_FALSE(makeStore()->hasImagesForItem(artist));
    }
}

TEST_F(ENArtistImageStoreTest, RequestsForOneArtistAreMerged)
{
    pictures.serve("/a.jpg", encodedPicture(bandedPicture(120, 120), "jpg"));
    // The held reply keeps the search open while the other calls come in; an immediate answer
    // could finish the first search before there was anything to merge.
    api.setDefaultReply(Reply::held(Reply::xml(imagesReply({pictures.url("/a.jpg")}))));
    auto store = makeStore();
    StoreNotifications notifications(store.get());
    // A separate object with the same identifier: requests are merged by identifier, not by
    // pointer.
    const auto sameArtist = std::make_shared<ENArtist>(artist->identifier(), artist->name());
    store->downloadImageFor(artist);
    store->downloadImageFor(artist);
    store->downloadImageFor(sameArtist);
    ASSERT_TRUE(api.waitForRequests(1));
    spin(50);
    EXPECT_EQ(api.requestCount(), 1);
    api.releaseAll();
    // Three calls but two notifications, one for each artist object; the repeated call for the
    // same object adds none.
    ASSERT_TRUE(waitUntil([&] { return notifications.names().count(QStringLiteral("ENItemImageReceived")) == 2; }));
    EXPECT_EQ(pictures.requested().size(), 1);
    QList<ENArtistPtr> told;
    for (const Notification& n : notifications.posted) {
        if (n.name == QLatin1String("LMItemImageChanged")) {
            told.append(n.userInfo.value(QStringLiteral("artist")).value<ENArtistPtr>());
        }
    }
    // Compares pointers, so both objects must be announced themselves, in the order in which they
    // were asked for.
    EXPECT_EQ(told, (QList<ENArtistPtr>{artist, sameArtist}));
}

// A wrong item type is logged and ignored, while a missing controller raises an exception.
TEST_F(ENArtistImageStoreTest, RefusesOtherItemsAndNeedsAController)
{
    auto store = makeStore();
    LogCapture log;
    store->downloadImageFor(QVariant(QStringLiteral("not an artist")));
    EXPECT_EQ(log.count(QStringLiteral("ENArtistImageStore: only ENArtist instances are supported.")), 1);

    store->setApiController(nullptr);
    try {
        store->downloadImageFor(artist);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.name(), Exception::InternalInconsistency);
        EXPECT_EQ(e.reason(), QStringLiteral("[ENArtistImageStore downloadImageFor:] was called with no API controller"));
    }
    // Replies from a controller the store no longer observes change nothing.
    api.setDefaultReply(Reply::xml(imagesReply({})));
    // The fixture still owns this controller, so the request does go out. A search without images
    // makes a store keep its default picture, so the null picture below shows that this reply had
    // no effect.
    controller->getArtistImagesOf(artist);
    ASSERT_TRUE(api.waitForRequests(1));
    spin(100);
    EXPECT_TRUE(store->imageForItem(artist, {70, 70}).isNull());
}

// The service may send an artist with an empty identifier; two such artists are no one artist.
TEST_F(ENArtistImageStoreTest, ArtistsWithoutAnIdentifierKeepNoPicture)
{
    // Search and picture would both succeed, so an empty result can come only from the refusal of
    // the artist.
    pictures.serve("/a.jpg", encodedPicture(bandedPicture(120, 120), "jpg"));
    api.setDefaultReply(Reply::xml(imagesReply({pictures.url("/a.jpg")})));
    auto store = makeStore();
    const auto first = std::make_shared<ENArtist>(QStringLiteral(""), QStringLiteral("Nameless One"));
    const auto second = std::make_shared<ENArtist>(QStringLiteral(""), QStringLiteral("Nameless Two"));
    LogCapture log;
    store->downloadImageFor(first);
    // Setting a picture directly skips the search and must be refused as well. Stored under the
    // empty identifier, it would turn up for the second artist too.
    store->setImage(bandedPicture(90, 90), QVariant::fromValue(first));
    spin(200);
    EXPECT_EQ(api.requestCount(), 0);
    EXPECT_TRUE(store->imageForItem(first, {70, 70}).isNull());
    EXPECT_TRUE(store->imageForItem(second, {70, 70}).isNull());
    EXPECT_FALSE(store->hasImagesForItem(second));
    EXPECT_TRUE(store->imageFilenameForItem(QVariant::fromValue(second), {70, 70}).isNull());
    EXPECT_TRUE(pictures.requested().isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("Nameless One has no identifier")), 1);
}
