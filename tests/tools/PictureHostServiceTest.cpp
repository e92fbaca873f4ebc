// The artist image store against the local services: the preferred host, photo pages and
// pictures too large to keep.

#include "local-services/LocalServicesServer.h"
#include "local-services/PictureHostService.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "support/Wait.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/imagestore/ENArtistImageStore.h"
#include "foundation/images/LMImageConversion.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumora {
namespace {

// Runs the program's image store against a server of its own. The server's settings are installed
// as overrides before the controller and the store are created, and the request log then shows
// which pictures the store asked for and in what order.
class PictureHostServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue = std::make_shared<services::SampleCatalogue>();
        server = std::make_unique<services::LocalServicesServer>(catalogue);
        // The server gets the key that the program's own settings hold, so calls made with that
        // key are accepted.
        server->addStandardServices(BuildSettings::value(settings::EchonestApiKey));
        ASSERT_TRUE(server->listen(0));
        ASSERT_TRUE(server->setLogFile(logDir.filePath(QStringLiteral("requests.log"))));
        // Read after listen(), because the addresses in these settings contain the port chosen
        // there.
        for (const auto& [key, value] : server->settings().asKeyValueRange()) {
            BuildSettings::setOverride(key, value);
        }
        controller = ENAPIController::create();
        store = std::make_unique<ENArtistImageStore>(controller, QStringLiteral("ArtistImages"));
        store->addImageSize({70, 70});
        // The limit equals 1024 by 1024 pixels. A large sample picture of 1600 by 1000 has
        // 1,600,000 and goes over it, which the test of too large pictures depends on.
        store->setMaxImageAreaInPixels(1'048'576);
        store->setMaxImageSizeInBytes(1'000'000);
        // Gray has equal red and green, which is how fetch() tells this placeholder from a real
        // picture.
        QImage placeholder(10, 10, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        store->setDefaultImage(placeholder);
    }
    // Overrides are set through static functions and outlast the fixture; left in place, they
    // would send later tests in the process to a server that is gone.
    void TearDown() override { BuildSettings::clearOverrides(); }

    // The picture paths requested, in order.
    QStringList pictureRequests() const
    {
        // A log that can't be opened reads as empty, so the result is then an empty list.
        QFile log(logDir.filePath(QStringLiteral("requests.log")));
        log.open(QIODevice::ReadOnly);
        QStringList paths;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            // Takes the word after GET: "GET /pictures/a.jpg HTTP/1.1" gives /pictures/a.jpg,
            // while paths under /api/ are dropped. The empty piece after the last newline has no
            // GET, so indexOf gives -1 and it is passed over.
            const qsizetype get = words.indexOf("GET");
            if (get >= 0 && get + 1 < words.size() && !words[get + 1].startsWith("/api/")) {
                paths.append(QString::fromLatin1(words[get + 1]));
            }
        }
        return paths;
    }

    // Gives the first match in catalogue order, or null when there is none. The pointer leads into
    // the catalogue's own list, so it is valid only as long as the catalogue is.
    const services::SampleArtist* artistWhere(const std::function<bool(const services::SampleArtist&)>& test) const
    {
        for (const services::SampleArtist& artist : catalogue->artists()) {
            if (test(artist)) {
                return &artist;
            }
        }
        return nullptr;
    }

    // Fetches the artist's picture through the store; answers whether a real one arrived.
    bool fetch(const services::SampleArtist& sample)
    {
        const auto artist = std::make_shared<ENArtist>(sample.id, sample.name);
        bool received = false;
        // Registered before the download starts, so that an early notification isn't missed, and
        // limited to those sent by this store.
        auto observer = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ENItemImageReceived"), store.get(), [&](const Notification&) { received = true; });
        store->downloadImageFor(artist);
        EXPECT_TRUE(test::waitUntil([&] { return received; }, 10000));
        const QImage picture = store->imageForItem(artist, {70, 70});
        // Samples the middle of the 70 by 70 picture. Equal red and green mean the gray
        // placeholder, so a sample picture must not be gray at its centre. The null check comes
        // first because a null image has no pixels to read.
        return !picture.isNull() && qRed(picture.pixel(35, 35)) != qGreen(picture.pixel(35, 35));
    }

    // Destruction runs in reverse: the store goes before the controller it was given, and the
    // server before the directory with its log.
    QTemporaryDir logDir;
    std::shared_ptr<services::SampleCatalogue> catalogue;
    std::unique_ptr<services::LocalServicesServer> server;
    std::shared_ptr<ENAPIController> controller;
    std::unique_ptr<ENArtistImageStore> store;
};

TEST_F(PictureHostServiceTest, ServesPagesAndHostedPicturesAndPointsTheProgramAtTheHost)
{
    EXPECT_EQ(server->settings().value(settings::PreferredImageHostSuffix), QStringLiteral("localhost"));
    QNetworkAccessManager network;
    const auto get = [&](const QString& path) {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server->origin() + path))));
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
        return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    };
    const auto page = get(QStringLiteral("/picture-pages/AR1.html"));
    EXPECT_EQ(page.first, 200);
    EXPECT_TRUE(page.second.startsWith("<!DOCTYPE html>"));
    const auto hosted = get(QStringLiteral("/hosted-pictures/AR1-hosted.png"));
    EXPECT_EQ(hosted.first, 200);
    EXPECT_FALSE(QImage::fromData(hosted.second, "PNG").isNull());
    EXPECT_EQ(get(QStringLiteral("/hosted-pictures/../x.png")).first, 404);
}

TEST_F(PictureHostServiceTest, TheStoreTriesThePreferredHostFirst)
{
    const services::SampleArtist* sample = artistWhere([&](const services::SampleArtist& a) {
        // Joining the candidates lets one search cover them all. An address with the name
        // localhost matches the preferred host suffix, and such requests still reach this server,
        // so they show up in its log.
        return services::PictureHostService::candidatesFor(a.id, server->origin()).join(' ').contains("localhost");
    });
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(fetch(*sample));
    // The list must hold exactly this one path: the store goes straight to the hosted picture and
    // asks for none of the artist's others.
    EXPECT_EQ(pictureRequests(), QStringList{QStringLiteral("/hosted-pictures/%1-hosted.png").arg(sample->id)});
}

TEST_F(PictureHostServiceTest, TooLargePicturesAndPagesAreSkipped)
{
    // An artist whose candidates lead with a picture too large to keep and include a page.
    const services::SampleArtist* sample = artistWhere([&](const services::SampleArtist& a) {
        const QStringList extra = services::PictureHostService::candidatesFor(a.id, server->origin());
        // value(0) gives an empty string for an artist without pictures, so that artist just fails
        // the test. The size check stands before extra[0], so an empty list is not indexed.
        return a.picturePaths.value(0).endsWith(QLatin1String("-large.jpg")) && extra.size() == 1
            && extra[0].contains(QLatin1String("/picture-pages/"));
    });
    // Without such an artist, one that merely leads with a large picture will do; a page among its
    // candidates is then not guaranteed, but the size limit is still put to the test.
    if (sample == nullptr) {
        sample = artistWhere([](const services::SampleArtist& a) { return a.picturePaths.value(0).endsWith(QLatin1String("-large.jpg")); });
    }
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(fetch(*sample));
    const QStringList requested = pictureRequests();
    // The large picture is requested and given up, so at least one more request must follow. The
    // check is fatal because the next lines index the list.
    ASSERT_GE(requested.size(), 2);
    EXPECT_EQ(requested[0], sample->picturePaths[0]);
    // The last request is the one that supplied the picture, so it can't be a page.
    EXPECT_FALSE(requested.last().endsWith(QLatin1String(".html")));
}

} // namespace
} // namespace lumora
