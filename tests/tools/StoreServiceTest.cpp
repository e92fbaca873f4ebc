// The program's store client against the local services' store: the albums of a catalogue
// artist, their songs, the covers and real previews.

#include "local-services/LocalServicesServer.h"
#include "local-services/PreviewSynthesizer.h"
#include "local-services/SampleStore.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "player/OVAlbumiTunes.h"
#include "player/OVPlayer.h"
#include "player/OVTrackiTunes.h"
#include "support/Wait.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <optional>

namespace lumora {
namespace {

struct Fetched {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// Points the program's settings at a local server and then uses the player and album classes as
// the program does. The helpers turn callback results into return values by waiting for them.
class StoreServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue = std::make_shared<services::SampleCatalogue>();
        server = std::make_unique<services::LocalServicesServer>(catalogue);
        server->addStandardServices(BuildSettings::value(settings::EchonestApiKey));
        ASSERT_TRUE(server->listen(0));
        // The settings contain the server's address, so they are read once listen() has fixed the
        // port.
        for (const auto& [key, value] : server->settings().asKeyValueRange()) {
            BuildSettings::setOverride(key, value);
        }
    }
    void TearDown() override
    {
        // The shared player and the overrides both outlast the fixture; left alone, they could
        // carry this server's address into the next test.
        OVPlayer::resetSharedPlayerForTesting();
        BuildSettings::clearOverrides();
    }

    Fetched fetch(const QString& address)
    {
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(address)));
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, 30000)) << address.toStdString();
        Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
        // The reply is also a child of the local manager, which deletes it when the function
        // returns, and the pending deletion is dropped with it. The values were copied out before
        // that.
        reply->deleteLater();
        return fetched;
    }

    OVAlbumList searchAlbums(const ENArtistPtr& artist)
    {
        // The optional tells "no answer yet" from "an answer without albums". Both callbacks fill
        // it, so a failed search ends the wait at once instead of using up the 30 seconds; it is
        // recorded as a test failure and gives an empty list.
        std::optional<OVAlbumList> albums;
        OVPlayer::searchAlbums(artist, QStringLiteral("us"), 50, [&](const OVAlbumList& list, const ENArtistPtr&) { albums = list; },
                               [&](const LMError& error, const ENArtistPtr&) {
                                   ADD_FAILURE() << error.localizedDescription().toStdString();
                                   albums = OVAlbumList();
                               });
        EXPECT_TRUE(test::waitUntil([&] { return albums.has_value(); }, 30000));
        return albums.value_or(OVAlbumList());
    }

    OVTrackList fetchTracks(const OVAlbumPtr& album)
    {
        std::optional<OVTrackList> tracks;
        // Unlike in searchAlbums(), an error isn't recorded here. It turns into an empty list,
        // which the callers' checks on the number of tracks then catch.
        album->fetchTracks(QStringLiteral("us"), [&](const OVTrackList& list, const OVAlbumPtr&) { tracks = list; },
                           [&](const LMError&, const OVAlbumPtr&) { tracks = OVTrackList(); });
        EXPECT_TRUE(test::waitUntil([&] { return tracks.has_value(); }, 30000));
        return tracks.value_or(OVTrackList());
    }

    // Builds the program's artist from the catalogue's id and name, or gives null for a name the
    // catalogue doesn't hold.
    ENArtistPtr artistNamed(const QString& name) const
    {
        const services::SampleArtist* sample = catalogue->artistNamed(name);
        return sample ? std::make_shared<ENArtist>(sample->id, sample->name) : nullptr;
    }

    std::shared_ptr<services::SampleCatalogue> catalogue;
    std::unique_ptr<services::LocalServicesServer> server;
};

TEST_F(StoreServiceTest, PointsTheProgramAtTheStore)
{
    const QMap<QString, QString> written = server->settings();
    EXPECT_EQ(written.value(settings::ItunesBaseUrl), server->origin());
    EXPECT_EQ(written.value(settings::ItunesSearchLinkBaseUrl), server->origin());
    EXPECT_EQ(written.value(settings::RdioBaseUrl), server->origin() + QStringLiteral("/rdio"));
    EXPECT_TRUE(written.value(settings::AffiliateLinkUs).startsWith(server->origin()));
    // %@ is a format placeholder in the Objective-C style; the link must hold exactly one, for a
    // single value.
    EXPECT_EQ(written.value(settings::AffiliateLinkUs).count(QStringLiteral("%@")), 1);
}

TEST_F(StoreServiceTest, AnArtistsAlbumsSongsAndCovers)
{
    const ENArtistPtr artist = artistNamed(QStringLiteral("Fox & Fable"));
    ASSERT_TRUE(artist);
    const OVAlbumList albums = searchAlbums(artist);
    ASSERT_GE(albums.size(), 3);
    EXPECT_EQ(albums.first()->name(), QStringLiteral("Top Hits"));
    // Starts at 1 because entry 0 is Top Hits, a collection of the artist's songs, to which these
    // store details aren't applied.
    for (qsizetype i = 1; i < albums.size(); ++i) {
        const OVAlbumPtr& album = albums.at(i);
        EXPECT_EQ(album->artistName(), artist->name());
        EXPECT_FALSE(album->identifier().isEmpty());
        EXPECT_TRUE(album->releaseDate().isValid());
        EXPECT_FALSE(album->copyright().isEmpty());
        EXPECT_TRUE(album->iTunesUrl().startsWith(server->origin() + QStringLiteral("/store/us/album/")));
    }

    // static_pointer_cast makes no run-time check, so entry 1, the first album after Top Hits,
    // must really be an OVAlbumiTunes.
    const auto first = std::static_pointer_cast<OVAlbumiTunes>(albums.at(1));
    for (const QString& address : {first->artworkUrl(), first->largeArtworkUrl()}) {
        const Fetched cover = fetch(address);
        ASSERT_EQ(cover.status, 200);
        EXPECT_EQ(cover.contentType, QByteArray("image/jpeg"));
        const QImage image = QImage::fromData(cover.body);
        // The address states the size: one containing 200x200 must give a cover of 200 by 200, the
        // other one of 100 by 100.
        const int side = address.contains(QLatin1String("200x200")) ? 200 : 100;
        EXPECT_EQ(image.size(), QSize(side, side)) << address.toStdString();
    }

    const OVTrackList tracks = fetchTracks(first);
    ASSERT_GE(tracks.size(), 6);
    EXPECT_EQ(tracks.first()->trackNumber(), 1);
    for (const OVTrackPtr& track : tracks) {
        EXPECT_FALSE(track->name().isEmpty());
        EXPECT_TRUE(track->iTunesUrl().startsWith(server->origin()));
        // Compares pointers, so each track must lead back to this very album object and not to an
        // equal copy.
        EXPECT_EQ(track->album(), first);
    }

    // Top Hits: the artist's four most popular songs, one of each name.
    const OVTrackList top = fetchTracks(albums.first());
    ASSERT_EQ(top.size(), 4);
    QSet<QString> names;
    for (const OVTrackPtr& track : top) {
        // Lower-casing makes titles that differ only in case count as one, which would fail the
        // size check below.
        names.insert(track->name().toLower());
    }
    EXPECT_EQ(names.size(), 4);
}

TEST_F(StoreServiceTest, PreviewsAreThirtySecondsOfAacOfTheirOwn)
{
    // A second store built over the same catalogue. Its track ids are used to ask the server for
    // previews, so both stores must arrive at the same ids.
    const services::SampleStore store(catalogue);
    const auto songs = store.popularSongs(catalogue->indexOf(*catalogue->artistNamed(QStringLiteral("Fox & Fable"))));
    ASSERT_GE(songs.size(), 2);
    QList<QByteArray> files;
    for (int i = 0; i < 2; ++i) {
        const Fetched preview = fetch(QStringLiteral("%1/store/previews/%2.m4a").arg(server->origin()).arg(songs.at(i).second->trackId));
        ASSERT_EQ(preview.status, 200);
        EXPECT_EQ(preview.contentType, QByteArray("audio/x-m4a"));
        // An MP4 file opens with a box whose first four bytes are its size and the next four its
        // type, so ftyp stands at offset 4.
        EXPECT_EQ(preview.body.mid(4, 4), QByteArray("ftyp"));
        files.append(preview.body);
    }
    EXPECT_NE(files.at(0), files.at(1));
    // Differing bytes alone wouldn't show that the tunes differ, so the first notes of the two
    // melodies are compared as well.
    EXPECT_NE(services::PreviewSynthesizer::firstNoteFrequency(services::SampleStore::melodySeed(songs.at(0).second->trackId)),
              services::PreviewSynthesizer::firstNoteFrequency(services::SampleStore::melodySeed(songs.at(1).second->trackId)));

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(files.first());
    // Another process opens the file by name, so Qt's buffered bytes must be written out first.
    file.flush();
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_name,profile:format=format_name,duration"),
                                            QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), file.fileName()});
    // ffprobe must be on the PATH: if it can't start, waitForFinished() returns false and the test
    // stops here.
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString described = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(described.contains(QLatin1String("codec_name=aac"))) << described.toStdString();
    EXPECT_TRUE(described.contains(QLatin1String("profile=LC"))) << described.toStdString();
    EXPECT_TRUE(described.contains(QLatin1String("mp4"))) << described.toStdString();
    // Takes the text between duration= and the end of that line, so "duration=30.02" gives 30.02.
    // Without such a line the text is empty and converts to 0, which fails the next check.
    const double seconds = described.section(QStringLiteral("duration="), 1, 1).section(QLatin1Char('\n'), 0, 0).toDouble();
    // AAC stores sound in whole frames, so the length need not be exactly 30 seconds.
    EXPECT_NEAR(seconds, 30.0, 0.5) << described.toStdString();

    // A song the store does not have has no preview; the store's search refuses bad values.
    EXPECT_EQ(fetch(server->origin() + QStringLiteral("/store/previews/1.m4a")).status, 404);
    // The country here is usa, where the calls above use the two-letter us.
    const Fetched bad = fetch(server->origin() + QStringLiteral("/WebObjects/MZStoreServices.woa/wa/wsSearch?term=x&country=usa"));
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.contentType, QByteArray("text/javascript; charset=utf-8"));
}

TEST_F(StoreServiceTest, ThePopularSongsOfTheMapsNodeMenu)
{
    const ENArtistPtr artist = artistNamed(QStringLiteral("Fox & Fable"));
    std::optional<OVTrackList> tracks;
    // No error callback is passed, so if the list never comes the wait runs out, and the fatal
    // check stops the test before tracks is read.
    OVAlbumiTunes::fetchPopularTracks(artist->name(), QStringLiteral("us"), 5,
                                      [&](const QString&, const OVTrackList& list) { tracks = list; }, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tracks.has_value(); }, 30000));
    ASSERT_EQ(tracks->size(), 5);
    for (const OVTrackPtr& track : *tracks) {
        EXPECT_EQ(track->album()->artistName(), artist->name());
        // Comparing the first characters with the origin works as a prefix test, and a failure
        // prints the address that was found instead of just false.
        EXPECT_EQ(std::static_pointer_cast<OVTrackiTunes>(track)->dictionary().value(QStringLiteral("previewUrl")).toString().left(server->origin().size()),
                  server->origin());
    }
}

} // namespace
} // namespace lumora
