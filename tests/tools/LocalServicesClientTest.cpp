// The program's own music-metadata client against the local services, the way the application
// talks to them: suggestions, similar artists, the artist page's calls and the pictures.

#include "local-services/LocalServicesServer.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "support/Wait.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/echonest/ENArticle.h"
#include "webservices/echonest/ENBiography.h"
#include "webservices/echonest/ENReview.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace lumora {
namespace {

namespace Result = LMResultDictionary;

// Runs the real client controller against a services server inside the test process, so requests
// and answers pass through one event loop. The fixture points the build settings at that server,
// then an observer files each notification the controller posts under its name. The test issues a
// request, and await pumps the event loop until the matching entry appears, checks its status and
// hands it over. Later requests reuse the artist found by the first, so their order matters. The
// catalogue that feeds the server also supplies expected values.
class LocalServicesClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue = std::make_shared<services::SampleCatalogue>();
        server = std::make_unique<services::LocalServicesServer>(catalogue);
        server->addStandardServices(BuildSettings::value(settings::EchonestApiKey));
        // Port 0 conventionally asks the system for a free port, so the server's settings are read
        // only after this succeeds. A failure here leaves the controller null, but gtest then
        // skips the test body and still runs TearDown.
        ASSERT_TRUE(server->listen(0));
        for (const auto& [key, value] : server->settings().asKeyValueRange()) {
            BuildSettings::setOverride(key, value);
        }
        // Created once the overrides are in place, so it cannot pick up the normal settings first.
        controller = ENAPIController::create();
        observer = NotificationCenter::defaultCenter().addObserver(QString(), controller->notificationObject(),
                                                                   [this](const Notification& n) { replies[n.name] = n.userInfo; });
    }
    // Overrides outlive the fixture object unless cleared, and would reach later tests in the same
    // process.
    void TearDown() override { BuildSettings::clearOverrides(); }

    QVariantMap await(const QString& name)
    {
        EXPECT_TRUE(test::waitUntil([&] { return replies.contains(name); }, 30000)) << name.toStdString();
        // Taking the entry out makes a second wait for the same name need a new reply. After a
        // timeout this yields an empty map, so the two checks below fail as well and the caller
        // goes on with empty values.
        const QVariantMap result = replies.take(name);
        EXPECT_EQ(result.value(Result::StatusKey).toInt(), 3) << name.toStdString();
        EXPECT_TRUE(result.value(Result::SuccessKey).toBool()) << name.toStdString();
        return result;
    }

    std::shared_ptr<services::SampleCatalogue> catalogue;
    std::unique_ptr<services::LocalServicesServer> server;
    std::shared_ptr<ENAPIController> controller;
    NotificationObserver observer;
    // Holds one reply per notification name: a second one arriving before await takes the first
    // replaces it.
    QMap<QString, QVariantMap> replies;
};

TEST_F(LocalServicesClientTest, AnswersTheRoadFromSearchToMapAndArtistPage)
{
    // Kept in a variable because isQuery later matches the reply against this same shared string.
    // The ampersand, a separator in URL queries, checks that such text still finds "Fox & Fable".
    const auto text = makeSharedString(QStringLiteral("Fox & F"));
    controller->suggestArtistsFor(text, 30);
    const QVariantMap suggested = await(ENAPIController::ArtistSuggestRequestFinished);
    EXPECT_TRUE(Result::isQuery(suggested, text));
    const ENArtistList suggestions = suggested.value(ENAPIController::ArtistsKey).value<ENArtistList>();
    ASSERT_FALSE(suggestions.isEmpty());
    EXPECT_EQ(suggestions.first()->name(), QStringLiteral("Fox & Fable"));
    const ENArtistPtr artist = suggestions.first();

    // Only the address matters: it is passed as the sender and compared with the one in the reply.
    const int map = 0;
    controller->getSimilarArtistsOf(artist, 6, &map);
    const QVariantMap similar = await(ENAPIController::SimilarArtistSearchFinished);
    EXPECT_TRUE(Result::isSender(similar, &map));
    const ENArtistList artists = similar.value(ENAPIController::ArtistsKey).value<ENArtistList>();
    ASSERT_EQ(artists.size(), 6);
    for (const ENArtistPtr& a : artists) {
        EXPECT_GT(a->familiarity(), 0.0f);
        EXPECT_FALSE(a->rdioid().isEmpty());
        EXPECT_NE(catalogue->artistWithId(a->identifier()), nullptr);
    }

    controller->getBiographiesOf(artist, 10);
    const ENBiographyList biographies = await(ENAPIController::ArtistBiographySearchFinished)
                                            .value(ENAPIController::BiographiesKey)
                                            .value<ENBiographyList>();
    ASSERT_FALSE(biographies.isEmpty());
    // The request asks for 10, so equality expects the catalogue to hold no more than that for
    // this artist.
    EXPECT_EQ(biographies.size(), catalogue->artistWithId(artist->identifier())->biographies.size());
    for (const ENBiographyPtr& bio : biographies) {
        EXPECT_FALSE(bio->text().isEmpty());
        EXPECT_NE(bio->format(), ENBiography::FormatUndetermined) << bio->site().toStdString();
    }

    controller->getBlogArticlesOf(artist, 5, true);
    for (const ENArticlePtr& blog : await(ENAPIController::ArtistBlogSearchFinished).value(ENAPIController::BlogsKey).value<ENArticleList>()) {
        EXPECT_TRUE(blog->datePostedOrFound().isValid());
    }
    controller->getReviewsOf(artist, 5);
    for (const ENReviewPtr& review : await(ENAPIController::ArtistReviewSearchFinished).value(ENAPIController::ReviewsKey).value<ENReviewList>()) {
        EXPECT_TRUE(review->imageURL().startsWith(server->origin()));
    }
    controller->getURLsOf(artist);
    EXPECT_TRUE(await(ENAPIController::ArtistURLRequestFinished).value(ENAPIController::URLsKey).toMap().contains(QStringLiteral("lastfm_url")));

    controller->getArtistsByNames({makeSharedString(artist->name())}, true);
    EXPECT_EQ(await(ENAPIController::ArtistSearchFinished).value(ENAPIController::ArtistsKey).value<ENArtistList>().value(0)->identifier(),
              artist->identifier());
    controller->getHottestArtists(40);
    EXPECT_EQ(await(ENAPIController::HottestArtistsFinished).value(ENAPIController::ArtistsKey).value<ENArtistList>().size(), 40);

    controller->getArtistImagesOf(artist, 15);
    const QStringList images = await(ENAPIController::ArtistImageSearchFinished).value(ENAPIController::ImagesKey).toStringList();
    ASSERT_FALSE(images.isEmpty());
    QNetworkAccessManager network;
    // Declared after the manager, so the reply is destroyed first; the manager, as its parent,
    // would otherwise delete it too.
    std::unique_ptr<QNetworkReply> picture(network.get(QNetworkRequest(QUrl(images.last()))));
    ASSERT_TRUE(test::waitUntil([&] { return picture->isFinished(); }, 30000));
    EXPECT_FALSE(QImage::fromData(picture->readAll()).isNull());
}

} // namespace
} // namespace lumora
