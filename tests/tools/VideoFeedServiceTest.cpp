// The program's video search against the local services' feed, and the pages the artist
// page's links lead to.

#include "local-services/LocalServicesServer.h"
#include "local-services/VideoFeedService.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "support/Wait.h"
#include "webservices/youtube/YoutubeMusicSearchRequest.h"
#include "webservices/youtube/YoutubeMusicSearchRequestDelegate.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using services::VideoFeedService;

// The fixture is itself the delegate of its searches: the two callbacks store the answer in
// received or failure and then set done, which search() waits on. The server runs on loopback for
// the length of one test, and the program is led to it by build setting overrides.
class VideoFeed : public ::testing::Test, public YoutubeMusicSearchRequestDelegate {
protected:
    void SetUp() override
    {
        catalogue = std::make_shared<services::SampleCatalogue>();
        server = std::make_unique<services::LocalServicesServer>(catalogue);
        // Read while no override of this fixture is in place yet, so the services get the build's
        // own key.
        server->addStandardServices(BuildSettings::value(settings::EchonestApiKey));
        // Port 0 lets the system pick a free port, so the settings are asked for only after
        // listening has succeeded. A failure here keeps the test body from running.
        ASSERT_TRUE(server->listen(0));
        for (const auto& [key, value] : server->settings().asKeyValueRange()) {
            BuildSettings::setOverride(key, value);
        }
    }
    // Overrides are static state, not part of the fixture, so they would carry over into the tests
    // that follow.
    void TearDown() override { BuildSettings::clearOverrides(); }

    void youtubeVideosReceived(YoutubeMusicSearchRequest*, const YoutubeVideoList& videos, const QString&) override
    {
        received = videos;
        done = true;
    }
    void youtubeVideosFailed(YoutubeMusicSearchRequest*, const QString& message) override
    {
        // Nothing resets this between searches, so a null failure means that no search of the test
        // has failed so far.
        failure = message;
        done = true;
    }

    void search(const QString& name)
    {
        // Without the reset, the answer to an earlier search would end the wait at once. The
        // request is a local object and has to live until its callback has come, hence the wait
        // inside this method.
        done = false;
        YoutubeMusicSearchRequest request;
        request.setDelegate(this);
        request.search(name);
        ASSERT_TRUE(test::waitUntil([&] { return done; }, 30000));
    }

    // Status, content type and body of a GET.
    std::tuple<int, QByteArray, QByteArray> get(const QString& url)
    {
        // QNetworkAccessManager leaves the deletion of a finished reply to its caller.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, 30000)) << url.toStdString();
        // Without an HTTP answer the attribute is invalid and toInt() gives 0, so a failed
        // connection shows up as a wrong status.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
    }

    std::shared_ptr<services::SampleCatalogue> catalogue;
    std::unique_ptr<services::LocalServicesServer> server;
    QNetworkAccessManager network;
    YoutubeVideoList received;
    QString failure;
    bool done = false;
};

TEST_F(VideoFeed, AnArtistsFeedMixesVideosThatAreKeptAndDropped)
{
    // Each catalogue artist has its own videos; over a few of them every way of being
    // dropped comes up, and what the program keeps is exactly the playable entries.
    int dropped = 0;
    for (int index : {0, 1, 7, 42}) {
        const services::SampleArtist& artist = catalogue->artists().at(index);
        SCOPED_TRACE(artist.name.toStdString());
        search(artist.name);
        ASSERT_TRUE(failure.isNull());
        QStringList expected;
        // The cut to 25 comes before the filter. With 30 entries, 10 of the first 25 unplayable
        // and the last 5 playable, 15 titles are expected, not 20.
        const QList<VideoFeedService::SampleVideo> entries = VideoFeedService::videosOf(artist, index).mid(0, 25);
        for (const VideoFeedService::SampleVideo& entry : entries) {
            if (entry.kind == VideoFeedService::EntryKind::Playable) {
                expected << entry.title;
            }
        }
        dropped += int(entries.size() - expected.size());
        QStringList titles;
        for (const YoutubeVideoPtr& video : received) {
            titles << video->title();
        }
        // Comparing the lists also checks the order and catches duplicates.
        EXPECT_EQ(titles, expected);
    }
    // If nothing had been dropped, the comparisons above would not show that the program filters
    // at all.
    EXPECT_GT(dropped, 0);

    // An unknown name is answered with an empty list, not a failure. The callback has to replace
    // the last artist's list for received to be empty.
    search(QStringLiteral("Nobody In The Catalogue"));
    EXPECT_TRUE(failure.isNull());
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(VideoFeed, ThumbnailsAreJpegPicturesAndWatchPagesAnswer)
{
    const services::SampleArtist& artist = catalogue->artists().first();
    search(artist.name);
    // first() must not be called on an empty list.
    ASSERT_FALSE(received.isEmpty());
    const YoutubeVideo& video = *received.first();

    const auto [thumbStatus, thumbType, thumb] = get(video.thumbnailUrl());
    EXPECT_EQ(thumbStatus, 200);
    EXPECT_EQ(thumbType, "image/jpeg");
    // A JPEG stream opens with the start marker FF D8, followed by the FF of the next marker.
    EXPECT_TRUE(thumb.startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(QImage::fromData(thumb, "JPEG").size(), QSize(480, 360));

    // The video window embeds the player under its embedding address.
    QString embedded = video.url();
    embedded.replace(QStringLiteral("/v/"), QStringLiteral("/embed/"));
    for (const QString& page : {video.directUrl(), video.url(), video.cleanUrl(), embedded}) {
        const auto [status, type, body] = get(page);
        EXPECT_EQ(status, 200) << page.toStdString();
        EXPECT_TRUE(type.startsWith("text/html")) << page.toStdString();
        // The page holds the title escaped for HTML, so a title with "&" is looked for with
        // "&amp;".
        EXPECT_TRUE(body.contains(video.title().toHtmlEscaped().toUtf8())) << page.toStdString();
    }
    EXPECT_EQ(std::get<0>(get(server->origin() + QStringLiteral("/watch?v=ARNOSUCHv1"))), 404);
}

TEST_F(VideoFeed, TheArtistPagesLinksLeadToPagesOnLoopback)
{
    const services::SampleArtist& artist = catalogue->artists().first();
    QStringList targets;
    for (const services::SampleArticle& blog : artist.blogs) {
        targets << server->origin() + blog.url;
    }
    for (const services::SampleReview& review : artist.reviews) {
        targets << server->origin() + review.url;
    }
    for (const QString& path : artist.urlPaths) {
        targets << server->origin() + path;
    }
    // Checked before the search addresses are added, as those alone would fill the list.
    ASSERT_FALSE(targets.isEmpty());
    // The streaming sites' searches, as the page writes them.
    for (const QString& site : {settings::RdioBaseUrl, settings::MogBaseUrl, settings::RhapsodyBaseUrl}) {
        // What follows "#" is a fragment, which is not sent over HTTP, so the server is asked for
        // the base address and a slash only.
        targets << BuildSettings::value(site) + QStringLiteral("/#/search/Fox%20%26%20Fable");
    }
    for (const QString& target : targets) {
        const auto [status, type, body] = get(target);
        EXPECT_EQ(status, 200) << target.toStdString();
        EXPECT_TRUE(type.startsWith("text/html")) << target.toStdString();
    }
}

} // namespace
} // namespace lumora
