/*
 * Runs the iTunes side of the player against a loopback HTTP server, checking both the requests it
 * sends and what it makes of the replies. The fixture points the base address setting at that
 * server, and a test sets a canned JSON reply before it starts a search or fetch. Answers come
 * back through callbacks, so the tests wait until one has filled a local optional and only then
 * read the result or the recorded request. The small builders at the top produce store-like
 * results that differ in just the field a test is about.
 */
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "player/ItunesHTTPClient.h"
#include "player/OVAlbumTopSongsiTunes.h"
#include "player/OVAlbumiTunes.h"
#include "player/OVPlayer.h"
#include "player/OVTrackiTunes.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"

#include "PlayerTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <optional>

namespace lumora {
namespace {

using test::LoopbackHttpPeer;
using Reply = LoopbackHttpPeer::Reply;

// Builds one album result as the store would send it. The id is a QJsonValue so that a test can
// pass a number or a string, and the title is repeated inside both addresses, so a title with
// spaces or brackets ends up in them unescaped.
QJsonObject album(const QString& artist, const QString& title, const QJsonValue& id = 1, const QString& type = QStringLiteral("Album"))
{
    return {{QStringLiteral("wrapperType"), QStringLiteral("collection")},
            {QStringLiteral("collectionType"), type},
            {QStringLiteral("artistName"), artist},
            {QStringLiteral("collectionName"), title},
            {QStringLiteral("collectionId"), id},
            {QStringLiteral("artworkUrl100"), QStringLiteral("http://art.test/%1/100x100bb.jpg").arg(title)},
            {QStringLiteral("collectionViewUrl"), QStringLiteral("http://store.test/album/%1").arg(title)},
            {QStringLiteral("copyright"), QStringLiteral("\u2117 2009 Label")},
            {QStringLiteral("releaseDate"), QStringLiteral("2009-05-18T07:00:00Z")}};
}

// Name and collection are QJsonValue so that a test can pass JSON null for either. A result counts
// as a song only with wrapper "track" and kind "song", the defaults here; the popular songs test
// changes one of them at a time. There is no censored name and no view address, so a test that
// needs these inserts them.
QJsonObject song(const QString& artist, const QJsonValue& trackName, const QJsonValue& collection = QStringLiteral("Record"),
                 const QString& kind = QStringLiteral("song"), const QString& wrapper = QStringLiteral("track"))
{
    return {{QStringLiteral("wrapperType"), wrapper}, {QStringLiteral("kind"), kind},
            {QStringLiteral("artistName"), artist},   {QStringLiteral("trackName"), trackName},
            {QStringLiteral("collectionName"), collection},
            {QStringLiteral("previewUrl"), QStringLiteral("http://previews.test/1.m4a")},
            {QStringLiteral("trackNumber"), 3}};
}

// Wraps the list in the store's envelope. The default content type carries a charset parameter, so
// the ordinary tests also depend on parameters being ignored when the type is checked.
Reply results(const QJsonArray& list, const QByteArray& type = "text/javascript; charset=utf-8")
{
    return Reply::ok(QJsonDocument(QJsonObject{{QStringLiteral("resultCount"), list.size()}, {QStringLiteral("results"), list}})
                         .toJson(QJsonDocument::Compact),
                     type);
}

QStringList names(const OVAlbumList& albums)
{
    QStringList out;
    for (const OVAlbumPtr& each : albums) {
        out.append(each->name());
    }
    return out;
}

QStringList names(const OVTrackList& tracks)
{
    QStringList out;
    for (const OVTrackPtr& each : tracks) {
        out.append(each->name());
    }
    return out;
}

// Shared by all tests here: the server records each request it gets, and a test that sets no reply
// of its own would not know what it is answered with, so each networked test calls setDefaultReply
// first.
class ItunesClient : public test::PlayerFixture {
protected:
    void SetUp() override
    {
        test::PlayerFixture::SetUp();
        // The port is known only at run time. The peer is a member and so already constructed when
        // SetUp runs, which is why the address can be built here.
        BuildSettings::setOverride(settings::ItunesBaseUrl, QStringLiteral("http://127.0.0.1:%1").arg(peer.port()));
    }

    // Needs at least one recorded request, so call it only after an answer has arrived.
    QUrlQuery lastQuery() const { return peer.requests().last().query(); }

    // The album search's answer, once it came.
    struct AlbumAnswer {
        // Optional, so that "answered with an empty list" can be told from "not answered with a
        // list". After a success only albums is set, after a failure only error; the artist is
        // filled in by either callback.
        std::optional<OVAlbumList> albums;
        std::optional<LMError> error;
        ENArtistPtr artist;
    };
    // Turns the callback search into a plain call. Country is fixed to "de", which is what the
    // query checks expect.
    AlbumAnswer searchAlbums(const ENArtistPtr& artist, int count)
    {
        AlbumAnswer answer;
        OVPlayer::searchAlbums(
            artist, QStringLiteral("de"), count,
            [&](const OVAlbumList& albums, const ENArtistPtr& who) {
                answer.albums = albums;
                answer.artist = who;
            },
            [&](const LMError& error, const ENArtistPtr& who) {
                answer.error = error;
                answer.artist = who;
            });
        // Either callback ends the wait, so a failed search returns at once rather than running
        // into the time limit. If neither comes, the expectation fails and both optionals stay
        // empty.
        EXPECT_TRUE(test::waitUntil([&] { return answer.albums || answer.error; }));
        return answer;
    }

    LoopbackHttpPeer peer;
    ENArtistPtr theBand = std::make_shared<ENArtist>(QStringLiteral("AR1"), QStringLiteral("The Band"));
};

// Artist names are compared without case, a leading "The" and punctuation, but not as a prefix and
// not with the article moved to the end. For "The Band" that admits "Band", "the band" and "The
// Band.", while "Band, The" and "The Bandits" fall out.
TEST_F(ItunesClient, TheAlbumSearchAsksTheStoreAndKeepsTheArtistsOwnAlbums)
{
    // Three results should survive. The rest are dropped for a different artist, for being a
    // compilation although the artist matches, or for a missing or null artist name, which must
    // not count as a match.
    peer.setDefaultReply(results({
        album(QStringLiteral("Band"), QStringLiteral("One")),
        album(QStringLiteral("the band"), QStringLiteral("Two")),
        album(QStringLiteral("The Band."), QStringLiteral("Three")),
        album(QStringLiteral("Band, The"), QStringLiteral("Not theirs")),
        album(QStringLiteral("The Bandits"), QStringLiteral("Other artist")),
        album(QStringLiteral("The Band"), QStringLiteral("A compilation"), 9, QStringLiteral("Compilation")),
        QJsonObject{{QStringLiteral("collectionType"), QStringLiteral("Album")}, {QStringLiteral("collectionName"), QStringLiteral("Nobody's")}},
        QJsonObject{{QStringLiteral("collectionType"), QStringLiteral("Album")}, {QStringLiteral("artistName"), QJsonValue()}},
    }));
    const AlbumAnswer answer = searchAlbums(theBand, 50);
    ASSERT_TRUE(answer.albums);
    EXPECT_EQ(answer.artist, theBand);
    // A "Top Hits" entry is put ahead of the three matching albums, which keep the store's order.
    // Code that indexes this list must allow for it: the first real album is at 1.
    EXPECT_EQ(names(*answer.albums), (QStringList{QStringLiteral("Top Hits"), QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));
    // The Top Hits entry knows its artist by name only, while a real album carries the very artist
    // object that was searched for.
    EXPECT_FALSE(answer.albums->first()->enArtist());
    EXPECT_EQ(answer.albums->first()->artistName(), QStringLiteral("The Band"));
    EXPECT_EQ(answer.albums->at(1)->enArtist(), theBand);

    // One request in total: building the Top Hits entry does not fetch its songs.
    ASSERT_EQ(peer.requestCount(), 1);
    const http::HttpRequest& request = peer.requests().first();
    EXPECT_EQ(request.path(), QByteArray("/WebObjects/MZStoreServices.woa/wa/wsSearch"));
    // Compared as raw bytes, so both the order of the parameters and the space as %20 rather than
    // "+" are pinned. Unlike the song searches, the limit is the caller's count unchanged.
    EXPECT_EQ(request.rawQuery(), QByteArray("term=The%20Band&country=de&entity=album&limit=50"));
    EXPECT_EQ(request.header("Accept"), QByteArray("text/javascript"));
}

TEST_F(ItunesClient, AnAlbumSearchWithoutTheArtistsAlbumsAnswersAnEmptyList)
{
    // With no matching album there is no Top Hits entry either, otherwise the list would hold one
    // element instead of none.
    peer.setDefaultReply(results({album(QStringLiteral("Someone Else"), QStringLiteral("X"))}));
    const AlbumAnswer answer = searchAlbums(theBand, 50);
    ASSERT_TRUE(answer.albums);
    EXPECT_TRUE(answer.albums->isEmpty());

    // A reply without a list of results is an empty list too.
    peer.setDefaultReply(Reply::ok("{\"resultCount\":0}", "text/javascript"));
    EXPECT_TRUE(searchAlbums(theBand, 50).albums->isEmpty());
}

TEST_F(ItunesClient, FailedAlbumSearchesReachTheFailureBlock)
{
    // Each reply breaks one step only. The text/html case has a valid body, so just its type can
    // be the cause, and "results: none" has an accepted type, so just the parsing can.
    const struct {
        const char* what;
        Reply reply;
    } cases[] = {
        {"status", Reply::withStatus(500, "{}")},
        {"content type", Reply::ok("{\"results\":[]}", "text/html")},
        {"not JSON", Reply::ok("results: none", "text/javascript")},
        {"connection", Reply::close()},
    };
    for (const auto& c : cases) {
        peer.setDefaultReply(c.reply);
        const AlbumAnswer answer = searchAlbums(theBand, 10);
        EXPECT_FALSE(answer.albums) << c.what;
        EXPECT_TRUE(answer.error) << c.what;
        // The failure callback also names the artist, so a caller with several searches running
        // can tell which one failed.
        EXPECT_EQ(answer.artist, theBand) << c.what;
    }
    // The store's three JSON types are accepted.
    for (const QByteArray type : {"application/json", "text/json; charset=utf-8", "TEXT/JAVASCRIPT"}) {
        // The samples cover a bare type, one with a charset parameter and one in capitals, so the
        // comparison has to ignore parameters and case.
        peer.setDefaultReply(results({album(QStringLiteral("The Band"), QStringLiteral("One"))}, type));
        EXPECT_TRUE(searchAlbums(theBand, 10).albums) << type.constData();
    }
}

TEST_F(ItunesClient, AlbumsReadTheirResult)
{
    // The id is above the 32-bit range and JSON numbers are doubles, so it must be turned into
    // text in full digits, with neither truncation nor an exponent.
    QJsonObject result = album(QStringLiteral("The Band"), QStringLiteral("Music (Remastered)"), 1234567890123.0);
    peer.setDefaultReply(results({result}));
    // The date text expected below is the US English form, so the default locale is pinned instead
    // of taken from the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const AlbumAnswer answer = searchAlbums(theBand, 5);
    // Two entries for one result: Top Hits comes first and the album under test second.
    ASSERT_TRUE(answer.albums && answer.albums->size() == 2);
    const OVAlbumPtr& a = answer.albums->at(1);
    EXPECT_EQ(a->identifier(), QStringLiteral("1234567890123"));
    EXPECT_EQ(a->cleanedName(), QStringLiteral("Music"));
    // The larger picture's address is derived by replacing the size in the 100x100 one:
    // ".../100x100bb.jpg" becomes ".../200x200bb.jpg", with the rest left as it was.
    EXPECT_EQ(a->largeArtworkUrl(), QStringLiteral("http://art.test/Music (Remastered)/200x200bb.jpg"));
    EXPECT_EQ(a->copyright(), QStringLiteral("\u2117 2009 Label"));
    EXPECT_EQ(a->releaseDate().date(), QDate(2009, 5, 18));
    EXPECT_EQ(a->releaseYear(), QStringLiteral("2009"));
    EXPECT_EQ(a->releaseDateString(), QStringLiteral("May 18, 2009"));
    EXPECT_EQ(a->iTunesUrl(), QStringLiteral("http://store.test/album/Music (Remastered)"));

    // Addresses that are not web addresses are neither fetched nor opened; a bad date is none.
    OVAlbumiTunes odd(QJsonObject{{QStringLiteral("artworkUrl100"), QStringLiteral("file:///etc/100x100.jpg")},
                                  {QStringLiteral("collectionViewUrl"), QStringLiteral("javascript:alert(1)")},
                                  {QStringLiteral("collectionId"), QStringLiteral("abc")},
                                  {QStringLiteral("releaseDate"), QStringLiteral("yesterday")},
                                  {QStringLiteral("collectionName"), QJsonValue()}});
    EXPECT_TRUE(odd.largeArtworkUrl().isNull());
    EXPECT_TRUE(odd.iTunesUrl().isNull());
    // An id that is already a string is taken over as it stands; only numbers need formatting.
    EXPECT_EQ(odd.identifier(), QStringLiteral("abc"));
    EXPECT_FALSE(odd.releaseDate().isValid());
    EXPECT_TRUE(odd.releaseDateString().isNull());
    EXPECT_TRUE(odd.name().isNull());
}

// A lookup reply starts with the album's own record, so the list has to be filtered by kind before
// it becomes tracks. Unlike the popular songs, the artist is not compared, which keeps the guest's
// "Duet".
TEST_F(ItunesClient, TheLookupListsTheAlbumsSongs)
{
    peer.setDefaultReply(results({
        album(QStringLiteral("The Band"), QStringLiteral("Music")),
        song(QStringLiteral("Guest"), QStringLiteral("Duet")),
        song(QStringLiteral("The Band"), QStringLiteral("Video"), QStringLiteral("Music"), QStringLiteral("music-video")),
        song(QStringLiteral("The Band"), QStringLiteral("Second")),
    }));
    // The id 551 given here is the one the request must carry; the album inside the reply has the
    // default id 1 and plays no part.
    auto theAlbum = std::make_shared<OVAlbumiTunes>(album(QStringLiteral("The Band"), QStringLiteral("Music"), 551));
    std::optional<OVTrackList> tracks;
    OVAlbumPtr answeredFor;
    // No failure callback is given, so a failed lookup would show up as the wait below running
    // out.
    theAlbum->fetchTracks(QStringLiteral("us"), [&](const OVTrackList& list, const OVAlbumPtr& a) {
        tracks = list;
        answeredFor = a;
    }, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tracks.has_value(); }));
    EXPECT_EQ(peer.requests().first().path(), QByteArray("/lookup"));
    EXPECT_EQ(peer.requests().first().rawQuery(), QByteArray("id=551&country=us&entity=song"));
    // Every song, whoever sings it; no other kind.
    EXPECT_EQ(names(*tracks), (QStringList{QStringLiteral("Duet"), QStringLiteral("Second")}));
    EXPECT_EQ(answeredFor, theAlbum);
    // Tracks point back to the album object that was asked, not to a new one made from their own
    // results.
    EXPECT_EQ(tracks->first()->album(), theAlbum);
}

// The filter applies kind, wrapper, artist, album and duplicate checks in the store's order and
// stops at the requested count. Eleven results come in: five are rejected, five are kept, and "Too
// many" is a valid sixth song that is cut off.
TEST_F(ItunesClient, PopularSongsKeepTheArtistsDistinctSongs)
{
    peer.setDefaultReply(results({
        song(QStringLiteral("The Band"), QStringLiteral("Weight")),
        song(QStringLiteral("The Band"), QStringLiteral("weight")),                            // case duplicate
        song(QStringLiteral("The Band"), QStringLiteral("Orphan"), QJsonValue()),             // null album
        song(QStringLiteral("Band, The"), QStringLiteral("Wrong artist")),
        song(QStringLiteral("The Band"), QStringLiteral("Clip"), QStringLiteral("R"), QStringLiteral("music-video")),
        song(QStringLiteral("The Band"), QStringLiteral("Wrapper"), QStringLiteral("R"), QStringLiteral("song"), QStringLiteral("collection")),
        song(QStringLiteral("the band"), QStringLiteral("Stage Fright")),
        song(QStringLiteral("The Band."), QStringLiteral("Ophelia")),
        song(QStringLiteral("The Band"), QStringLiteral("Acadian Driftwood")),
        song(QStringLiteral("The Band"), QStringLiteral("It Makes No Difference")),
        song(QStringLiteral("The Band"), QStringLiteral("Too many")),
    }));
    std::optional<OVTrackList> tracks;
    QString asked;
    OVAlbumiTunes::fetchPopularTracks(QStringLiteral("The Band"), QStringLiteral("us"), 5,
                                      [&](const QString& name, const OVTrackList& list) {
                                          asked = name;
                                          tracks = list;
                                      },
                                      nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tracks.has_value(); }));
    // Three times the five songs wanted are asked for, which leaves room for the results that the
    // filter rejects.
    EXPECT_EQ(lastQuery().queryItemValue(QStringLiteral("limit")), QStringLiteral("15"));
    EXPECT_EQ(lastQuery().queryItemValue(QStringLiteral("entity")), QStringLiteral("song"));
    EXPECT_EQ(peer.requests().last().path(), QByteArray("/WebObjects/MZStoreServices.woa/wa/wsSearch"));
    EXPECT_EQ(asked, QStringLiteral("The Band"));
    EXPECT_EQ(names(*tracks), (QStringList{QStringLiteral("Weight"), QStringLiteral("Stage Fright"), QStringLiteral("Ophelia"),
                                           QStringLiteral("Acadian Driftwood"), QStringLiteral("It Makes No Difference")}));
    // Each song's album is made of its own result: no artist record.
    EXPECT_EQ(tracks->first()->album()->name(), QStringLiteral("Record"));
    EXPECT_FALSE(tracks->first()->album()->enArtist());
}

// Top Hits behaves like an album whose tracks are a popular songs search for the artist, limited
// to four. Five valid songs come in here, so the missing "E" shows the limit at work.
TEST_F(ItunesClient, TopHitsAreTheFourMostPopularSongs)
{
    peer.setDefaultReply(results({song(QStringLiteral("The Band"), QStringLiteral("A")), song(QStringLiteral("The Band"), QStringLiteral("B")),
                                  song(QStringLiteral("The Band"), QStringLiteral("C")), song(QStringLiteral("The Band"), QStringLiteral("D")),
                                  song(QStringLiteral("The Band"), QStringLiteral("E"))}));
    auto topHits = std::make_shared<OVAlbumTopSongsiTunes>(QStringLiteral("The Band"));
    EXPECT_EQ(topHits->name(), QStringLiteral("Top Hits"));
    // This album does not exist in the store, so it has neither an identifier nor a page to open,
    // and callers must expect null for both.
    EXPECT_TRUE(topHits->identifier().isNull());
    EXPECT_TRUE(topHits->iTunesUrl().isNull());
    std::optional<OVTrackList> tracks;
    OVAlbumPtr answeredFor;
    topHits->fetchTracks(QStringLiteral("gb"), [&](const OVTrackList& list, const OVAlbumPtr& a) {
        tracks = list;
        answeredFor = a;
    }, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tracks.has_value(); }));
    // Four songs wanted, times three. The search term is the artist's name and not the album's
    // title "Top Hits".
    EXPECT_EQ(lastQuery().queryItemValue(QStringLiteral("limit")), QStringLiteral("12"));
    EXPECT_EQ(lastQuery().queryItemValue(QStringLiteral("term")), QStringLiteral("The Band"));
    EXPECT_EQ(names(*tracks), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_EQ(answeredFor, topHits);
}

// Covers the fallbacks between fields. The censored name wins over the plain one when present, and
// a JSON null there counts as absent.
TEST_F(ItunesClient, TracksReadTheirResult)
{
    QJsonObject result = song(QStringLiteral("The Band"), QStringLiteral("Weight"));
    result.insert(QStringLiteral("trackCensoredName"), QStringLiteral("W***ht"));
    result.insert(QStringLiteral("trackViewUrl"), QStringLiteral("http://store.test/song/1"));
    // One song result serves both objects: the album reads collectionName from it, which is where
    // "Record" below comes from.
    OVTrackiTunes track(result, std::make_shared<OVAlbumiTunes>(result));
    EXPECT_EQ(track.name(), QStringLiteral("W***ht"));
    EXPECT_EQ(track.trackNumber(), 3);
    // The result has no length field: duration answers the fixed 30 seconds of a preview, and
    // actualDuration stays at 0 for "not known".
    EXPECT_EQ(track.duration(), 30.0);
    EXPECT_EQ(track.durationFormatted(), QStringLiteral("0:30"));
    EXPECT_EQ(track.actualDuration(), 0.0);
    EXPECT_EQ(track.iTunesUrl(), QStringLiteral("http://store.test/song/1"));
    EXPECT_EQ(track.albumName(), QStringLiteral("Record"));

    result.insert(QStringLiteral("trackCensoredName"), QJsonValue());
    // Only the scheme differs from the address accepted above, so this shows that an itms link is
    // turned into null rather than passed on.
    result.insert(QStringLiteral("trackViewUrl"), QStringLiteral("itms://store.test/song/1"));
    // A track may be built without an album; its own fields are still readable.
    OVTrackiTunes plain(result, nullptr);
    EXPECT_EQ(plain.name(), QStringLiteral("Weight"));
    EXPECT_TRUE(plain.iTunesUrl().isNull());
}

} // namespace
} // namespace lumora
