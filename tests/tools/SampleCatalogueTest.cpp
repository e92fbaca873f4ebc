/*
 * Checks the generated catalogue directly, without a server: equal seeds give equal artists, each
 * artist carries the data the pages need, similar artists link widely, and names can be suggested
 * and searched. A catalogue is built from a seed and an artist count, or from defaults when
 * neither is given. similar(), suggestions() and search() return pointers into the catalogue's own
 * list, so the tests can compare addresses, and indexOf() turns an artist back into its position.
 */
#include "local-services/SampleCatalogue.h"

#include <QSet>

#include <gtest/gtest.h>

namespace lumora::services {
namespace {

TEST(SampleCatalogue, IsTheSameForTheSameSeed)
{
    const SampleCatalogue first(7, 120);
    const SampleCatalogue again(7, 120);
    const SampleCatalogue other(8, 120);
    ASSERT_EQ(first.artists().size(), 120);
    int differing = 0;
    for (qsizetype i = 0; i < first.artists().size(); ++i) {
        const SampleArtist& a = first.artists().at(i);
        const SampleArtist& b = again.artists().at(i);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.similar, b.similar);
        EXPECT_EQ(a.biographies.size(), b.biographies.size());
        // Counts the positions where seed 8 gives another id. More than 100 of the 120 must
        // differ, so up to 19 chance matches are tolerated.
        differing += a.id != other.artists().at(i).id ? 1 : 0;
    }
    EXPECT_GT(differing, 100);
}

TEST(SampleCatalogue, HoldsDistinctArtistsWithEverythingThePagesShow)
{
    const SampleCatalogue catalogue;
    QSet<QString> ids;
    QSet<QString> names;
    int withPreferredBiography = 0;
    int withTruncated = 0;
    for (const SampleArtist& artist : catalogue.artists()) {
        EXPECT_TRUE(artist.id.startsWith(QLatin1String("AR")) && artist.id.size() == 18) << artist.id.toStdString();
        ids.insert(artist.id);
        // Two names that fold to the same text would make this set smaller than the catalogue and
        // fail the size check below.
        names.insert(SampleCatalogue::folded(artist.name));
        EXPECT_FALSE(artist.biographies.isEmpty());
        EXPECT_GE(artist.picturePaths.size(), 2);
        EXPECT_TRUE(artist.foreignIds.contains(QStringLiteral("rdio-us-streaming")));
        EXPECT_EQ(artist.similar.size(), 30);
        // similar holds catalogue positions, and an artist must not list itself.
        EXPECT_FALSE(artist.similar.contains(catalogue.indexOf(artist)));
        for (const SampleBiography& bio : artist.biographies) {
            // These totals count biographies, not artists, so one artist can add more than one.
            withPreferredBiography += bio.site == QLatin1String("lastfm") ? 1 : 0;
            withTruncated += bio.truncated ? 1 : 0;
        }
    }
    EXPECT_EQ(ids.size(), catalogue.artists().size());
    EXPECT_EQ(names.size(), catalogue.artists().size());
    EXPECT_GT(withPreferredBiography, 100);
    EXPECT_GT(withTruncated, 30);
    EXPECT_NE(catalogue.artistNamed(QStringLiteral("fox & fable")), nullptr);
}

// The map asks for 6 similar artists of each artist clicked: clicking around from any artist
// must keep finding new ones, well beyond its own genre.
TEST(SampleCatalogue, SimilarityGraphKeepsAGrowingMapGrowing)
{
    const SampleCatalogue catalogue;
    for (int start : {0, 57, 211}) {
        QSet<int> seen{start};
        QList<int> frontier{start};
        QSet<int> genres;
        // Walks the graph breadth-first, following six similar artists from each one as a click on
        // the map does. An artist is queued only when first seen, so the walk ends even where
        // links form loops.
        while (!frontier.isEmpty()) {
            const SampleArtist& artist = catalogue.artists().at(frontier.takeFirst());
            genres.insert(artist.genre);
            for (const SampleArtist* similar : catalogue.similar(artist, 6)) {
                const int index = catalogue.indexOf(*similar);
                if (!seen.contains(index)) {
                    seen.insert(index);
                    frontier.append(index);
                }
            }
        }
        EXPECT_GT(seen.size(), catalogue.artists().size() / 2) << "from " << start;
        EXPECT_GT(genres.size(), SampleCatalogue::genreCount() / 2);
    }
}

TEST(SampleCatalogue, SuggestsAndSearchesByName)
{
    const SampleCatalogue catalogue;
    const SampleArtist& someone = catalogue.artists().at(42);
    const QString word = someone.name.split(QLatin1Char(' ')).last();

    // Uses the first three letters of the last word in capitals; Fox & Fable would give FAB.
    // Matching must therefore ignore case and reach words after the first, and the artist must
    // also rank within the limit of 30.
    const auto suggested = catalogue.suggestions(word.left(3).toUpper(), 30);
    EXPECT_TRUE(suggested.contains(&someone)) << word.toStdString();
    for (qsizetype i = 1; i < suggested.size(); ++i) {
        EXPECT_GE(suggested.at(i - 1)->familiarity, suggested.at(i)->familiarity);
    }
    EXPECT_LE(catalogue.suggestions(QStringLiteral("a"), 5).size(), 5);
    EXPECT_TRUE(catalogue.suggestions(QStringLiteral("   "), 5).isEmpty());

    EXPECT_EQ(catalogue.search(someone.name.toLower(), false, 15), QList<const SampleArtist*>{&someone});
    QString misspelt = someone.name;
    // Changes the last letter to x, or to y if it is x already, so the result always differs:
    // Fable becomes Fablx. The exact search must then miss the artist and the tolerant one must
    // find it.
    misspelt[misspelt.size() - 1] = misspelt.at(misspelt.size() - 1) == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
    EXPECT_TRUE(catalogue.search(misspelt, false, 15).isEmpty());
    EXPECT_TRUE(catalogue.search(misspelt, true, 15).contains(&someone));

    // Accents fold away for matching.
    const SampleArtist* accented = nullptr;
    // Looks for a name with ë or é. The fatal check after the loop makes sure that folding is
    // really tried on an accented name.
    for (const SampleArtist& artist : catalogue.artists()) {
        if (artist.name.contains(QChar(0x00EB)) || artist.name.contains(QChar(0x00E9))) {
            accented = &artist;
            break;
        }
    }
    ASSERT_NE(accented, nullptr);
    EXPECT_TRUE(catalogue.search(SampleCatalogue::folded(accented->name), false, 5).contains(accented));
}

} // namespace
} // namespace lumora::services
