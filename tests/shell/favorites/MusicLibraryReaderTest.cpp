/*
 * Builds small library documents in memory, parses them and checks the resulting artist list:
 * which tracks count, how names are merged and ordered, and which names are then searched for. The
 * tests take valid and malformed documents through read() to an optional list, where no value
 * means that the document was rejected and an empty list means that there was nothing to count.
 * Two further steps, preparing a single name and turning the list into search names, are also
 * called directly. The tests share no state, so their order does not matter.
 */
#include "shell/favorites/MusicLibraryReader.h"

#include "shell/favorites/LibraryFixture.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::LibraryTrack;

std::optional<QList<LibraryArtist>> read(const QByteArray& document, QString* error = nullptr)
{
    // QBuffer takes a pointer to a non-const array and reads from it in place, so the copy is
    // declared before the buffer and outlives it.
    QByteArray copy = document;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return MusicLibraryReader::artistsByPlayCount(&buffer, error);
}

// Leaves the spelling out, so that one comparison covers names, sums and order without fixing
// which spelling was chosen.
QList<std::pair<QString, qint64>> totals(const QList<LibraryArtist>& artists)
{
    QList<std::pair<QString, qint64>> list;
    for (const LibraryArtist& artist : artists) {
        list.append({artist.name, artist.playCount});
    }
    return list;
}

TEST(MusicLibrary, CountsAudioTracksUnderTheirNormalisedArtistName)
{
    // The first three artists all prepare to "beatles", giving 5 + 4 + 4 = 13. Each row meant to
    // be left out carries 100 plays, so a wrongly counted one shows clearly in a total or adds an
    // entry.
    const QList<LibraryTrack> tracks{
        {QStringLiteral("The Beatles."), QStringLiteral("Help!"), QStringLiteral("MPEG audio file"), 5},
        {QStringLiteral(" beatles "), QStringLiteral("Abbey Road"), QStringLiteral("Purchased AAC Audio File"), 4},
        {QStringLiteral("Beatles,"), QStringLiteral("Revolver"), QStringLiteral("AAC audio file"), 4},
        // None of these count.
        {QStringLiteral("The Beatles"), QStringLiteral("Help!"), QStringLiteral("MPEG-4 video file"), 100},
        {QStringLiteral("The Beatles"), QStringLiteral(""), QStringLiteral("MPEG audio file"), 100},
        {QStringLiteral("The Beatles"), std::nullopt, QStringLiteral("MPEG audio file"), 100},
        {QStringLiteral("The Beatles"), QStringLiteral("Help!"), std::nullopt, 100},
        {QStringLiteral(""), QStringLiteral("Help!"), QStringLiteral("MPEG audio file"), 100},
        {std::nullopt, QStringLiteral("Help!"), QStringLiteral("MPEG audio file"), 100},
        {QStringLiteral(" '.,\" "), QStringLiteral("Dots"), QStringLiteral("MPEG audio file"), 100},
        // No play count: the artist counts, with nothing added.
        {QStringLiteral("Guns N' Roses"), QStringLiteral("Appetite"), QStringLiteral("MPEG audio file"), std::nullopt},
        // Totals beyond 32 bits.
        {QStringLiteral("Big Numbers"), QStringLiteral("One"), QStringLiteral("MPEG audio file"), 3000000000LL},
        {QStringLiteral("Big Numbers"), QStringLiteral("Two"), QStringLiteral("MPEG audio file"), 3000000000LL},
    };
    QString error;
    const auto artists = read(test::libraryDocument(tracks), &error);
    ASSERT_TRUE(artists.has_value()) << error.toStdString();
    // List equality checks the order too: highest total first, with the artist without a play
    // count last at 0. The sum 6000000000 fits only a 64-bit count.
    EXPECT_EQ(totals(*artists), (QList<std::pair<QString, qint64>>{
                                    {QStringLiteral("big numbers"), 6000000000LL},
                                    {QStringLiteral("beatles"), 13},
                                    {QStringLiteral("guns n roses"), 0},
                                }));
}

// Plays are summed per trimmed spelling before the spellings are compared. "The Beatles" gets 6 +
// 2 = 8 and beats "Beatles." with 7, although 7 is the highest single track; without trimming,
// "Beatles." would win. The artist's own total still covers all four tracks: 3 + 6 + 2 + 7 = 18.
TEST(MusicLibrary, AsksWithTheMostPlayedSpellingOfEachName)
{
    const QList<LibraryTrack> tracks{
        {QStringLiteral("beatles"), QStringLiteral("A"), QStringLiteral("MPEG audio file"), 3},
        {QStringLiteral("The Beatles"), QStringLiteral("B"), QStringLiteral("MPEG audio file"), 6},
        {QStringLiteral(" The Beatles "), QStringLiteral("C"), QStringLiteral("MPEG audio file"), 2},
        {QStringLiteral("Beatles."), QStringLiteral("D"), QStringLiteral("MPEG audio file"), 7},
        // Equal totals: the spelling met first.
        {QStringLiteral("Guns N' Roses"), QStringLiteral("E"), QStringLiteral("MPEG audio file"), 4},
        {QStringLiteral("guns n roses"), QStringLiteral("F"), QStringLiteral("MPEG audio file"), 4},
    };
    const auto artists = read(test::libraryDocument(tracks));
    ASSERT_TRUE(artists.has_value());
    ASSERT_EQ(artists->size(), 2);
    EXPECT_EQ(artists->at(0).spelling, QStringLiteral("The Beatles"));
    EXPECT_EQ(artists->at(0).playCount, 18);
    EXPECT_EQ(artists->at(1).spelling, QStringLiteral("Guns N' Roses"));
    EXPECT_EQ(MusicLibraryReader::namesToSearch(*artists), (QStringList{QStringLiteral("The Beatles"), QStringLiteral("Guns N' Roses")}));
}

TEST(MusicLibrary, TheNamesToSearchAreCutTo49AndTakeTheFixedArtistAtIndex20)
{
    // The cases sit on both sides of each limit. With 21 artists index 20 is already taken, yet
    // nothing is inserted; 22 artists give 22 + 1 = 23 names. From 49 on the result stays at 49 +
    // 1 = 50, so the cut applies to the artists before the fixed one is added.
    const struct {
        int artists;
        int searches;
        bool fixedArtist;
    } cases[] = {{1, 1, false}, {21, 21, false}, {22, 23, true}, {49, 50, true}, {50, 50, true}, {60, 50, true}};
    for (const auto& c : cases) {
        const auto artists = read(test::libraryDocument(test::rankedArtists(c.artists)));
        ASSERT_TRUE(artists.has_value());
        const QStringList names = MusicLibraryReader::namesToSearch(*artists);
        EXPECT_EQ(names.size(), c.searches) << c.artists;
        EXPECT_EQ(names.contains(QStringLiteral("Tobin Marsh")), c.fixedArtist) << c.artists;
        if (c.fixedArtist) {
            // The neighbours show an insertion, not a replacement: "Artist 20" stays at index 19
            // and "Artist 21" moves from index 20 to 21.
            EXPECT_EQ(names.at(20), QStringLiteral("Tobin Marsh")) << c.artists;
            EXPECT_EQ(names.at(19), QStringLiteral("Artist 20")) << c.artists;
            EXPECT_EQ(names.at(21), QStringLiteral("Artist 21")) << c.artists;
            // With 60 artists the last name is "Artist 49": the fixed artist takes no place from
            // the 49.
            EXPECT_EQ(names.last(), QStringLiteral("Artist %1").arg(std::min(c.artists, 49))) << c.artists;
        }
        EXPECT_EQ(names.first(), QStringLiteral("Artist 1")) << c.artists;
    }
}

TEST(MusicLibrary, PreparesNamesAsTheCountsNeedThem)
{
    // A leading "the" goes only as a whole word and only once, so "Theatre" is untouched and "The
    // The" keeps its second word. Punctuation is removed without leaving a space, which makes
    // "R.E.M." one word. A name of nothing but dots becomes empty, and tracks with such a name are
    // not counted.
    const std::pair<const char*, const char*> cases[] = {
        {"The Beatles.", "beatles"},
        {" THE BEATLES\n", "beatles"},
        {"Guns N' Roses", "guns n roses"},
        {"\"Weird Al\" Yankovic", "weird al yankovic"},
        {"R.E.M.", "rem"},
        {"The The", "the"},
        {"Theatre of Tragedy", "theatre of tragedy"},
        {"Sigur Rós", "sigur rós"},
        {"...", ""},
    };
    for (const auto& [name, prepared] : cases) {
        EXPECT_EQ(MusicLibraryReader::prepareArtistName(QString::fromUtf8(name)), QString::fromUtf8(prepared)) << name;
    }
}

TEST(MusicLibrary, FilesThatAreNoLibraryGiveNothing)
{
    // The cut lands 20 characters from the start of the second track's key: 12 for the key itself
    // and 8 more, which ends inside the opening dict tag. The first track is complete by then, so
    // this case shows that a partial count is not handed out.
    const QByteArray good = test::libraryDocument(test::rankedArtists(3));
    const struct {
        const char* what;
        QByteArray document;
    } cases[] = {
        {"empty", ""},
        {"not XML", "Artist,Album\nBeatles,Help\n"},
        {"cut inside the tracks", good.left(good.indexOf("<key>2</key>") + 20)},
        {"another document", "<?xml version=\"1.0\"?><html><body/></html>"},
        {"a property list of another kind", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, so that a message left by an earlier one cannot satisfy
        // the check below.
        QString error;
        EXPECT_FALSE(read(c.document, &error).has_value()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    QTemporaryDir folder;
    QString error;
    // This overload takes a path, and a file that cannot be opened is reported in the same way as
    // bad content.
    EXPECT_FALSE(MusicLibraryReader::artistsByPlayCount(folder.filePath(QStringLiteral("missing.xml")), &error).has_value());
    EXPECT_FALSE(error.isEmpty());

    // A library without tracks is a library: nothing to count.
    const auto none = read("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Major Version</key><integer>1</integer></dict></plist>");
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
}

TEST(MusicLibrary, EntitiesAreNeitherFetchedNorExpanded)
{
    QTemporaryDir folder;
    const QString secret = folder.filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(test::writeLibrary(secret, "Secret Artist"));
    // One entity points to a file on disk, the other nests: each b stands for ten a's of 20
    // letters, 200 letters in all. Both are used inside the artist's name, where an expansion
    // would show up.
    const QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY file SYSTEM \"file://" + secret.toUtf8()
        + "\">\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
          "<plist version=\"1.0\"><dict><key>Tracks</key><dict><key>1</key><dict>"
          "<key>Artist</key><string>&file;&b;Plain</string><key>Album</key><string>A</string>"
          "<key>Kind</key><string>MPEG audio file</string><key>Play Count</key><integer>1</integer>"
          "</dict></dict></dict></plist>\n";
    const auto artists = read(document);
    // Whether the reader gives up on the file or reads the name without them, neither entity
    // reaches a name.
    for (const LibraryArtist& artist : artists.value_or(QList<LibraryArtist>())) {
        // The check is on the spelling because the prepared name is in lower case and would never
        // contain "Secret". When the document was rejected, the loop has nothing to go through and
        // the test passes.
        EXPECT_FALSE(artist.spelling.contains(QStringLiteral("Secret"))) << artist.spelling.toStdString();
        EXPECT_FALSE(artist.spelling.contains(QStringLiteral("aaaa"))) << artist.spelling.toStdString();
    }
}

} // namespace
} // namespace lumora
