/*
 * Albums and tracks with fixed names and lengths are used to check the texts and store search
 * links that the models derive from them. The fixture gives each store a test address through
 * BuildSettings, so the expected links can be written out in full. Names go through percent
 * encoding, and for Spotify also through StoreLinks::cleanedName. The last tests cover absent
 * names and the base classes, which answer with empty values and call nothing back.
 */
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "player/OVAlbum.h"
#include "player/OVTrack.h"
#include "player/StoreLinks.h"

#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::FixedAlbum;

class TimedTrack : public OVTrack {
public:
    explicit TimedTrack(double seconds, QString name = QStringLiteral("Song"))
        : seconds_(seconds)
        , name_(std::move(name))
    {
    }
    QString name() const override { return name_; }
    // This differs from the artist of the album in the link test, so a link that took the artist
    // from the track would be noticed.
    QString artistName() const override { return QStringLiteral("Not the album's artist"); }
    double duration() const override { return seconds_; }
    double actualDuration() const override { return seconds_; }

private:
    double seconds_;
    QString name_;
};

class AlbumTrackModel : public ::testing::Test {
protected:
    // Overrides are global, so leftovers are cleared before the addresses are set, and TearDown
    // clears these in turn.
    void SetUp() override
    {
        BuildSettings::clearOverrides();
        BuildSettings::setOverride(settings::ItunesSearchLinkBaseUrl, QStringLiteral("http://search.store.test/"));
        BuildSettings::setOverride(settings::RdioBaseUrl, QStringLiteral("http://rdio.test"));
        BuildSettings::setOverride(settings::MogBaseUrl, QStringLiteral("http://mog.test"));
        BuildSettings::setOverride(settings::RhapsodyBaseUrl, QStringLiteral("http://rhapsody.test"));
    }
    void TearDown() override { BuildSettings::clearOverrides(); }
};

TEST_F(AlbumTrackModel, CleanedNamesKeepTheTitleBeforeTheFirstRemark)
{
    // The cut is made at the first space followed by a bracket: "Song (Live) (2009 Remaster)"
    // keeps "Song", while "Song(Live)" has no such space and stays whole.
    const struct {
        QString name;
        QString cleaned;
    } cases[] = {
        {QStringLiteral("Song (Live) (2009 Remaster)"), QStringLiteral("Song")},
        {QStringLiteral("Song(Live)"), QStringLiteral("Song(Live)")},
        {QStringLiteral("Plain"), QStringLiteral("Plain")},
        // Nothing before the remark: the full name stays rather than an empty title.
        {QStringLiteral(" (Intro)"), QStringLiteral(" (Intro)")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoreLinks::cleanedName(c.name), c.cleaned) << c.name.toStdString();
        // QString treats null and empty as equal, so the comparison above would not notice one
        // turning into the other.
        EXPECT_EQ(StoreLinks::cleanedName(c.name).isNull(), c.cleaned.isNull());
    }
}

TEST_F(AlbumTrackModel, DurationTextsCountWholeSeconds)
{
    // Fractions are dropped and never rounded up: 59.999 gives 0:59 and not 1:00. Seconds below
    // ten get a leading zero, so 61.5 reads 1:01, and a negative length reads 0:00. The length in
    // minutes is a plain division without that lower limit, so -3 gives -0.05.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {30.0, "0:30"}, {29.97, "0:29"}, {61.0, "1:01"}, {61.5, "1:01"}, {59.999, "0:59"},
        {0.0, "0:00"},  {600.0, "10:00"}, {3599.0, "59:59"}, {-3.0, "0:00"},
    };
    for (const auto& c : cases) {
        TimedTrack track(c.seconds);
        EXPECT_EQ(track.durationFormatted(), QLatin1String(c.text)) << c.seconds;
        EXPECT_EQ(track.actualDurationFormatted(), QLatin1String(c.text)) << c.seconds;
        EXPECT_DOUBLE_EQ(track.durationMinutes(), c.seconds / 60.0);
    }
    TimedTrack track(30.0);
    // The position lies beyond the 30 second length on purpose: its text is not limited to the
    // duration.
    track.setPlaybackPosition(59.999);
    EXPECT_EQ(track.playbackPositionFormatted(), QStringLiteral("0:59"));
}

TEST_F(AlbumTrackModel, AlbumLinksSearchForTheArtistAndTheTitle)
{
    // The names hold characters that would split or end a query if left alone: & becomes %26, #
    // becomes %23, = becomes %3D and % becomes %25.
    FixedAlbum album(QStringLiteral("Fox & Fable"), QStringLiteral("Hash#Tag = 100% (Deluxe Edition)"));
    // The advanced search takes the full name; no character of a name can end or extend a part.
    EXPECT_EQ(album.iTunesUrl(), QStringLiteral("http://search.store.test/WebObjects/MZSearch.woa/wa/advancedSearch?"
                                                "allArtistNames=Fox%20%26%20Fable&allTitle=Hash%23Tag%20%3D%20100%25%20%28Deluxe%20Edition%29"
                                                "&media=all"));
    // Spotify searches the cleaned name.
    EXPECT_EQ(album.spotifyUrl(), QStringLiteral("spotify:search:artist%3AFox%20%26%20Fable%20album%3AHash%23Tag%20%3D%20100%25"));
    // These three stores share one search text, the artist and the full title joined by a space.
    // The remark in brackets stays in, unlike in the Spotify link.
    const QString search = QStringLiteral("Fox%20%26%20Fable%20Hash%23Tag%20%3D%20100%25%20%28Deluxe%20Edition%29");
    EXPECT_EQ(album.rdioUrl(), QStringLiteral("http://rdio.test/#/search/") + search);
    EXPECT_EQ(album.mogUrl(), QStringLiteral("http://mog.test/m#search/") + search);
    EXPECT_EQ(album.rhapsodyUrl(), QStringLiteral("http://rhapsody.test/#/search?query=") + search);
}

TEST_F(AlbumTrackModel, TrackLinksTakeTheArtistFromTheAlbum)
{
    // A plus sign can be read as a space in a query, so it has to arrive as %2B.
    TimedTrack track(30.0, QStringLiteral("Tide+Tow (Live)"));
    track.setAlbum(std::make_shared<FixedAlbum>(QStringLiteral("Ninety+Nine"), QStringLiteral("Orbits")));
    EXPECT_EQ(track.iTunesUrl(), QStringLiteral("http://search.store.test/WebObjects/MZSearch.woa/wa/advancedSearch?"
                                                "allArtistNames=Ninety%2BNine&allTitle=Tide%2BTow%20%28Live%29&media=all"));
    EXPECT_EQ(track.spotifyUrl(), QStringLiteral("spotify:search:artist%3ANinety%2BNine%20track%3ATide%2BTow"));
    // A track search has three parts, artist, album title and track name, where an album search
    // has two.
    EXPECT_EQ(track.rdioUrl(), QStringLiteral("http://rdio.test/#/search/Ninety%2BNine%20Orbits%20Tide%2BTow%20%28Live%29"));
}

TEST_F(AlbumTrackModel, MissingPartsAreEmptyText)
{
    const OVAlbum unnamed;
    EXPECT_TRUE(unnamed.cleanedName().isNull());
    // The parameters stay in the link with nothing after the equals sign, so its form does not
    // depend on which names are known.
    EXPECT_EQ(unnamed.iTunesUrl(), QStringLiteral("http://search.store.test/WebObjects/MZSearch.woa/wa/advancedSearch?"
                                                  "allArtistNames=&allTitle=&media=all"));
    EXPECT_EQ(unnamed.spotifyUrl(), QStringLiteral("spotify:search:artist%3A%20album%3A"));
    EXPECT_FALSE(unnamed.rdioUrl().contains(QLatin1String("null")));

    TimedTrack orphan(30.0, QStringLiteral("Alone"));
    // Without an album the artist and the album title are empty, but the spaces that join the
    // three parts remain, hence %20%20 before the name.
    EXPECT_EQ(orphan.rhapsodyUrl(), QStringLiteral("http://rhapsody.test/#/search?query=%20%20Alone"));
}

TEST_F(AlbumTrackModel, TheBaseFormsAnswerNothingAndCallNoBlock)
{
    // Both the success and the error callbacks count here, so zero means that the base class
    // reports neither a result nor a failure.
    int calls = 0;
    auto album = std::make_shared<OVAlbum>();
    album->fetchTracks(QStringLiteral("us"), [&](const OVTrackList&, const OVAlbumPtr&) { ++calls; },
                       [&](const LMError&, const OVAlbumPtr&) { ++calls; });
    OVAlbum::searchAlbums(std::make_shared<ENArtist>(QStringLiteral("AR1"), QStringLiteral("A")), QStringLiteral("us"), 5,
                          [&](const OVAlbumList&, const ENArtistPtr&) { ++calls; }, [&](const LMError&, const ENArtistPtr&) { ++calls; });
    EXPECT_EQ(calls, 0);

    OVTrack track;
    EXPECT_FALSE(track.play());
    EXPECT_FALSE(track.isPlaying());
    EXPECT_EQ(track.duration(), 0.0);
    EXPECT_TRUE(track.name().isNull());
    // Both tracks are alive during the comparison, so two existing objects never share a number
    // here, even with equal contents.
    EXPECT_NE(track.serialNumber(), OVTrack().serialNumber());
}

} // namespace
} // namespace lumora
