/*
 * Builds an invented catalogue of artists from a seed and answers lookups in it. The constructor
 * works in two passes: the first settles names, ids and genres, the second adds what hangs on an
 * artist, including the similar artists, which need the complete list. Most values come from one
 * stream of dice, so adding, dropping or moving a draw changes what is drawn after it. The lookups
 * read the finished list through two indexes, by id and by folded name, or scan it and sort what
 * they find.
 */
#include "local-services/SampleCatalogue.h"
#include "local-services/Dice.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace lumora::services {

namespace {

// Makes one repeatable number from two. The order of the arguments matters, so a caller that wants
// the same number for a pair either way round has to order the pair itself.
std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    return Dice(a * 0x100000001B3ULL ^ (b + 0x51ED27ULL)).next();
}

const std::array<const char*, 14> genres = {
    "dream pop", "garage rock", "synthwave", "folk", "post-punk", "jazz fusion", "ambient",
    "hip hop", "bluegrass", "shoegaze", "soul", "math rock", "chamber pop", "electro",
};

const std::array<const char*, 40> adjectives = {
    "Hollow", "Velvet", "Paper", "Silver", "Quiet", "Amber", "Crooked", "Distant", "Neon", "Copper",
    "Wandering", "Salt", "Lunar", "Glass", "Northern", "Wild", "Sleeping", "Electric", "Golden", "Violet",
    "Tidal", "Broken", "Gentle", "Restless", "Hidden", "Frozen", "Burning", "Faded", "Crimson", "Patient",
    "Little", "Marble", "Swift", "Open", "Winter", "Drifting", "Lucky", "Secret", "Rusty", "Bright",
};

const std::array<const char*, 40> nouns = {
    "Pines", "Lanterns", "Harbours", "Sparrows", "Engines", "Satellites", "Orchards", "Ghosts", "Rivers", "Foxes",
    "Kites", "Anchors", "Comets", "Meadows", "Wolves", "Mirrors", "Bells", "Tides", "Owls", "Signals",
    "Cathedrals", "Beacons", "Ferns", "Lighthouses", "Pilots", "Moths", "Canyons", "Parades", "Orbits", "Clocks",
    "Islands", "Towers", "Reeds", "Embers", "Cities", "Dunes", "Horses", "Letters", "Shadows", "Gardens",
};

// These hold letters outside ASCII, so they must be read with QString::fromUtf8; the plain ASCII
// tables can go through QLatin1String.
const std::array<const char*, 36> firstNames = {
    "Mira", "Tobias", "Ines", "Calla", "Jonah", "Zoë", "Renée", "Jürgen", "Ilkka", "Sølvi",
    "Ángel", "Łucja", "Marisol", "Teodor", "Nell", "Otis", "Priya", "Ruben", "Saoirse", "Hugo",
    "Yara", "Emeric", "Delphine", "Kasimir", "Wren", "Lorcan", "Fenna", "Bastian", "Odile", "Kōji",
    "Anouk", "Cyrus", "Dagny", "Elio", "Greta", "Isidor",
};

const std::array<const char*, 16> onsets = {"b", "br", "c", "d", "dr", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t", "v"};
const std::array<const char*, 10> nuclei = {"a", "e", "i", "o", "u", "ae", "ai", "ou", "ei", "y"};
const std::array<const char*, 9> codas = {"", "n", "r", "l", "s", "th", "x", "m", "nd"};

// Names that carry the characters a URL query must escape.
const std::array<const char*, 10> reservedNames = {
    "Fox & Fable", "Ninety+Nine", "Why?Not", "50/50 Club", "Hash#Tag", "Semi;Colon", "Equal=Parts",
    "100% Cotton", "M.O.T.H.", "Dawn's Early Light",
};

// The artist the favourites seeding always looks up once the library names enough artists.
const char* const seedingArtist = "Tobin Marsh";

const std::array<const char*, 24> places = {
    "Port Alder", "Kestrel Bay", "Marrow Falls", "New Tamsin", "Oakhollow", "Brinecastle", "Lindqvist",
    "Saltmarsh", "Corvina", "Upper Weald", "Vellmar", "Ashgrove", "Halden Cross", "Quillon", "Redfern Point",
    "Stavanmoor", "Thornbury", "Wexley", "Yarrowdale", "Brackwater", "Elmstead", "Fallowmere", "Greyhaven", "Isleby",
};

QString capitalised(QString word)
{
    if (!word.isEmpty()) {
        word[0] = word[0].toUpper();
    }
    return word;
}

// A syllable is an onset and a nucleus. The last one also draws a coda, and an earlier one does so
// three times in ten, which needs an extra draw only there.
QString inventedWord(Dice& dice, int syllables)
{
    QString word;
    for (int i = 0; i < syllables; ++i) {
        word += QLatin1String(dice.pick(onsets));
        word += QLatin1String(dice.pick(nuclei));
        if (i == syllables - 1 || dice.chance(0.3)) {
            word += QLatin1String(dice.pick(codas));
        }
    }
    return capitalised(word);
}

// The case labels set the odds: three names in ten are "The" with an adjective and a noun, two are
// a first name with an invented word, and the other five patterns get one in ten.
QString inventedName(Dice& dice)
{
    switch (dice.below(10)) {
    case 0:
    case 1:
    case 2:
        return QStringLiteral("The %1 %2").arg(QLatin1String(dice.pick(adjectives)), QLatin1String(dice.pick(nouns)));
    case 3:
        return QStringLiteral("%1 %2").arg(QLatin1String(dice.pick(adjectives)), QLatin1String(dice.pick(nouns)));
    case 4:
    case 5:
        return QStringLiteral("%1 %2").arg(QString::fromUtf8(dice.pick(firstNames)), inventedWord(dice, 2 + dice.below(2)));
    case 6:
        return inventedWord(dice, 2 + dice.below(2));
    case 7:
        return QStringLiteral("%1 & the %2").arg(QString::fromUtf8(dice.pick(firstNames)), QLatin1String(dice.pick(nouns)));
    case 8:
        return QStringLiteral("%1 %2").arg(inventedWord(dice, 1), QLatin1String(dice.pick(nouns)));
    default:
        return QStringLiteral("DJ %1").arg(inventedWord(dice, 2));
    }
}

// The prefix is not counted in the length: "AR" with 16 gives 18 characters.
QString identifier(Dice& dice, const char* prefix, int length)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString id = QLatin1String(prefix);
    for (int i = 0; i < length; ++i) {
        id += QLatin1Char(alphabet[dice.below(36)]);
    }
    return id;
}

// Both years are included, since the span ends where the year after lastYear begins: 2008 and 2012
// cover five full years. UTC keeps the result the same in any local time zone.
QDateTime dateBetween(Dice& dice, int firstYear, int lastYear)
{
    const QDateTime start(QDate(firstYear, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 span = start.secsTo(QDateTime(QDate(lastYear + 1, 1, 1), QTime(0, 0), Qt::UTC));
    return start.addSecs(qint64(dice.unit() * double(span)));
}

QString albumTitle(Dice& dice)
{
    switch (dice.below(4)) {
    case 0:
        return QStringLiteral("%1 %2").arg(QLatin1String(dice.pick(adjectives)), QLatin1String(dice.pick(nouns)));
    case 1:
        return QStringLiteral("Songs from %1").arg(QLatin1String(dice.pick(places)));
    case 2:
        return inventedWord(dice, 3);
    default:
        return QStringLiteral("The %1 Sessions").arg(QLatin1String(dice.pick(adjectives)));
    }
}

// What every biography of one artist agrees on, whichever site tells it.
struct ArtistStory {
    QString place;
    int formed = 0;
    QString first;
    QString second;
};

// The story has dice of its own, seeded from the catalogue's seed and the artist's id. It
// therefore takes nothing from the main stream, and asking again for the same artist gives the
// same story.
ArtistStory storyOf(const SampleArtist& artist, std::uint64_t seed)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL; // FNV-1a: the same on every Qt
    for (const QChar c : artist.id) {
        hash = (hash ^ c.unicode()) * 0x100000001B3ULL;
    }
    Dice dice(mix(seed, hash));
    // Braces evaluate their items from left to right, so the place, the year and the two titles
    // are drawn in that order. The year falls between 1988 and 2009.
    return {QLatin1String(dice.pick(places)), 1988 + dice.below(22), albumTitle(dice), albumTitle(dice)};
}

// Returns four paragraphs, a number that biography() relies on when it cuts them. The strings of
// the first one are filled in by a single call, which leaves %4 for the year. An act formed in
// 1990 has its debut in 1992.
QStringList biographyParagraphs(const SampleArtist& artist, const ArtistStory& story)
{
    const QString genre = SampleCatalogue::genreName(artist.genre);
    return {
        QStringLiteral("%1 is a %2 act from %3, formed in %4. Early shows in small clubs earned a loyal following "
                       "and a reputation for long, unhurried sets.")
            .arg(artist.name, genre, story.place)
            .arg(story.formed),
        QStringLiteral("The debut record, %1, came out in %2 on a label run from a bedroom -- it sold out its first "
                       "pressing within weeks.")
            .arg(story.first)
            .arg(story.formed + 2),
        QStringLiteral("%1 followed with %2, a darker and more patient album that critics called the best %3 record of "
                       "its year.")
            .arg(artist.name, story.second, genre),
        QStringLiteral("Today %1 tours widely and still records in %2.").arg(artist.name, story.place),
    };
}

// Two of the sites carry a full licence with an attribution and addresses; for the others the type
// is "unknown" and the remaining fields are left empty.
SampleLicense licenseFor(const QString& site, const SampleArtist& artist)
{
    SampleLicense license;
    if (site == QLatin1String("wikipedia")) {
        license = {QStringLiteral("cc-by-sa"), QStringLiteral("Wikipedia"), QStringLiteral("/site/licenses/cc-by-sa"),
                   QStringLiteral("/site/wikipedia/%1").arg(artist.id), QStringLiteral("3.0")};
    } else if (site == QLatin1String("lastfm")) {
        license = {QStringLiteral("cc-by-sa"), QStringLiteral("Open Music Wiki"), QStringLiteral("/site/licenses/cc-by-sa"),
                   QStringLiteral("/site/lastfm/%1").arg(artist.id), QStringLiteral("3.0")};
    } else {
        license = {QStringLiteral("unknown"), QString(), QString(), QString(), QString()};
    }
    return license;
}

// Tells the shared story in the form of one site, which decides the separator, the markup and
// whether the text may be cut short. Dice are rolled only for sites that can be truncated, so the
// choice of site also affects later draws.
SampleBiography biography(Dice& dice, const SampleArtist& artist, const ArtistStory& story, const QString& site)
{
    SampleBiography bio;
    bio.site = site;
    bio.url = QStringLiteral("/site/%1/%2").arg(site, artist.id);
    bio.license = licenseFor(site, artist);
    QStringList paragraphs = biographyParagraphs(artist, story);
    if (site == QLatin1String("lastfm")) {
        bio.truncated = dice.chance(0.35);
        if (bio.truncated) {
            // Keeps the first paragraph and trades its full stop for an ellipsis: "unhurried
            // sets." becomes "unhurried sets...".
            paragraphs = paragraphs.mid(0, 1);
            paragraphs.last().chop(1);
            paragraphs.last() += QStringLiteral("...");
        }
        // That source's plain text separates its paragraphs by two spaces.
        bio.text = paragraphs.join(QStringLiteral("  "));
    } else if (site == QLatin1String("trouserpress")) {
        // This text is HTML, so the name and the paragraphs are escaped before they go between the
        // tags; otherwise the ampersand in a name such as "Fox & Fable" would be read as markup.
        bio.text = QStringLiteral("<b>%1</b> &mdash; %2").arg(artist.name.toHtmlEscaped(), paragraphs.join(QLatin1Char(' ')).toHtmlEscaped());
    } else if (site == QLatin1String("amazon") || site == QLatin1String("mtv")) {
        bio.truncated = dice.chance(0.2);
        // A truncated text has the first two paragraphs and no ellipsis, so the flag is the only
        // sign that something is left out.
        bio.text = paragraphs.mid(0, bio.truncated ? 2 : 4).join(QStringLiteral("\n\n"));
    } else {
        bio.text = paragraphs.join(QStringLiteral("\n\n"));
    }
    return bio;
}

} // namespace

// The remainder keeps the index inside the table: genre 14 comes back round to genre 0, "dream
// pop".
QString SampleCatalogue::genreName(int genre)
{
    return QLatin1String(genres.at(std::size_t(genre) % genres.size()));
}

int SampleCatalogue::genreCount()
{
    return int(genres.size());
}

// Makes the key under which names are compared. Decomposition splits "é" into "e" and an accent,
// and the accent is dropped, so "É" and "e" meet. Letters without a decomposition, such as "ø" and
// "ł", are only case-folded and still have to be typed as they are.
QString SampleCatalogue::folded(const QString& text)
{
    QString result;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing) {
            result += c;
        }
    }
    return result.toCaseFolded();
}

// For one seed, a larger size begins with the same names and ids as a smaller one. What the second
// pass draws does shift, because it starts after more draws.
SampleCatalogue::SampleCatalogue(std::uint64_t seed, int size)
{
    Dice dice(seed);
    QSet<QString> taken;
    // Keeps the list, both indexes and the set of taken names in step. The caller checks the name
    // first, since a second artist with the same folded name would replace the first in
    // byFoldedName_.
    const auto add = [&](const QString& name, int genre) {
        SampleArtist artist;
        artist.name = name;
        artist.genre = genre;
        do {
            artist.id = identifier(dice, "AR", 16);
        } while (byId_.contains(artist.id));
        artist.familiarity = float(0.15 + 0.85 * dice.unit());
        // Leans on familiarity but is not fixed by it: a familiarity of 0.5 gives something from
        // 0.3 to 0.7.
        artist.hotttnesss = float(std::clamp(double(artist.familiarity) * 0.6 + 0.4 * dice.unit(), 0.0, 1.0));
        byId_.insert(artist.id, int(artists_.size()));
        byFoldedName_.insert(folded(name), int(artists_.size()));
        taken.insert(folded(name));
        artists_.append(artist);
    };

    // The special names come first, so even a small catalogue has them: a size of 4 gives the
    // first four, and from 11 on all ten are there together with the seeding artist.
    for (const char* name : reservedNames) {
        if (int(artists_.size()) < size) {
            add(QString::fromUtf8(name), dice.below(genreCount()));
        }
    }
    if (int(artists_.size()) < size) {
        add(QString::fromUtf8(seedingArtist), dice.below(genreCount()));
    }
    while (int(artists_.size()) < size) {
        const QString name = inventedName(dice);
        // A repeated name is thrown away and drawn again, which keeps folded names unique across
        // the catalogue.
        if (taken.contains(folded(name))) {
            continue;
        }
        const int genre = dice.below(genreCount());
        add(name, genre);
        // Now and then the catalogue, like the real service, knows an act under two spellings.
        if (int(artists_.size()) < size && dice.chance(0.04)) {
            // "The Hollow Pines" gains a second entry "Hollow Pines", and a name without the
            // article gains one with a full stop at its end. Both entries share the genre, which
            // puts them in the same pool below.
            QString variant = name.startsWith(QLatin1String("The ")) ? name.mid(4) : name + QLatin1Char('.');
            if (!taken.contains(folded(variant))) {
                add(variant, genre);
            }
        }
    }

    // The list has its final length from here on, so the references taken below hold and the
    // positions stored in similar stay right.
    const int count = int(artists_.size());
    // Folded once in advance, because the loop over pairs below would otherwise fold the names
    // again for each pair.
    QStringList foldedNames;
    for (const SampleArtist& artist : artists_) {
        foldedNames.append(folded(artist.name));
    }
    for (int a = 0; a < count; ++a) {
        SampleArtist& artist = artists_[a];
        // Catalogue identifiers.
        artist.foreignIds.insert(QStringLiteral("rdio-us-streaming"),
                                 QStringLiteral("rdio-us-streaming:artist:%1").arg(identifier(dice, "r", 6)));
        if (dice.chance(0.7)) {
            artist.foreignIds.insert(QStringLiteral("7digital"), QStringLiteral("7digital:artist:%1").arg(10000 + dice.below(900000)));
        }
        if (dice.chance(0.5)) {
            artist.foreignIds.insert(QStringLiteral("musicbrainz"), QStringLiteral("musicbrainz:artist:%1").arg(identifier(dice, "mb", 10)));
        }

        // Similar artists, ranked within three pools: the same genre, the genres beside it on the
        // ring, and everything else. Every sixth place goes to a neighbouring genre and every
        // twelfth to a far one, so that a map grown six artists a click wanders between genres.
        QList<QPair<double, int>> pools[3];
        for (int b = 0; b < count; ++b) {
            if (b == a) {
                continue;
            }
            const SampleArtist& other = artists_[b];
            // The top 53 bits become a fraction from 0 up to but not including 1. Ordering the
            // pair by its smaller index gives both artists the same noise for each other, and no
            // dice are used, so the main stream is untouched.
            const double noise = double(mix(seed ^ std::uint64_t(std::min(a, b)), std::uint64_t(std::max(a, b))) >> 11)
                / double(1ULL << 53);
            const int gap = std::abs(artist.genre - other.genre);
            // The genres form a ring, so the first and the last are neighbours: 0 and 13 have a
            // gap of 13 but a ring gap of 1.
            const int ringGap = std::min(gap, genreCount() - gap);
            double score = noise + 0.15 * double(other.familiarity);
            if (foldedNames[a].contains(foldedNames[b]) || foldedNames[b].contains(foldedNames[a])) {
                // Noise and familiarity together stay below 1.15, so this bonus lifts a matching
                // spelling above any artist that does not have it.
                score += 2.0; // two spellings of one act sit side by side
            }
            pools[ringGap == 0 ? 0 : ringGap == 1 ? 1 : 2].append({score, b});
        }
        for (auto& pool : pools) {
            std::sort(pool.begin(), pool.end(), [](const auto& l, const auto& r) {
                // Best score first. Equal scores fall back to the index, because std::sort alone
                // does not promise an order for them.
                return l.first != r.first ? l.first > r.first : l.second < r.second;
            });
        }
        qsizetype next[3] = {0, 0, 0};
        for (int k = 0; k < 30; ++k) {
            // Over the 30 places, 9 and 21 go to the far pool, 4, 10, 16, 22 and 28 to the
            // neighbouring genres, and the other 23 to the artist's own genre.
            int pool = k % 12 == 9 ? 2 : k % 6 == 4 ? 1 : 0;
            // A pool that has run dry hands its place outwards to the next one; if the far pool is
            // dry too, the step below turns back to the nearer pools.
            while (next[pool] >= pools[pool].size() && pool < 2) {
                ++pool;
            }
            if (next[pool] >= pools[pool].size()) {
                pool = next[0] < pools[0].size() ? 0 : 1;
            }
            // Nothing is left in any pool, so a catalogue of fewer than 31 artists gives shorter
            // lists: with 10 artists, each has 9 similar ones.
            if (next[pool] >= pools[pool].size()) {
                break;
            }
            artist.similar.append(pools[pool].at(next[pool]++).second);
        }

        // Biographies from several sites, in no particular order.
        QStringList sites = {QStringLiteral("wikipedia")};
        if (dice.chance(0.75)) {
            sites.append(QStringLiteral("lastfm"));
        }
        static const std::array<const char*, 8> others = {"amazon", "mtv", "aol", "mog", "trouserpress", "myspace", "direct", "allmusic"};
        // Up to two draws from the rarer sites. One that is already listed is skipped without a
        // new draw, so two draws can add a single site.
        for (int k = dice.below(3); k > 0; --k) {
            const QString site = QLatin1String(dice.pick(others));
            if (!sites.contains(site)) {
                sites.append(site);
            }
        }
        // Shuffles from the end, swapping each place with one at or before it, so the site that
        // was added first does not stay in front.
        for (qsizetype k = sites.size() - 1; k > 0; --k) {
            sites.swapItemsAt(k, dice.below(int(k) + 1));
        }
        const ArtistStory story = storyOf(artist, seed);
        for (const QString& site : sites) {
            artist.biographies.append(biography(dice, artist, story, site));
        }

        for (int k = dice.below(10); k > 0; --k) {
            SampleArticle blog;
            blog.id = identifier(dice, "", 32).toLower();
            static const std::array<const char*, 5> headlines = {
                "%1 announce a winter tour", "Listening session: %1", "%1 talk about the new record",
                "Ten songs we loved this week, with %1", "%1 & friends live in the park"};
            blog.name = QString::fromLatin1(dice.pick(headlines)).arg(artist.name);
            // The summary is HTML and needs the name escaped, while the headline above is plain
            // text and takes the name as it is.
            blog.summary = QStringLiteral("A few words on %1 and <span>%2</span> &amp; what comes next.")
                               .arg(artist.name.toHtmlEscaped(), genreName(artist.genre));
            blog.url = QStringLiteral("/site/blogs/%1").arg(blog.id);
            blog.datePosted = dateBetween(dice, 2008, 2012);
            // Found between an hour and a little over three days after posting. This has to be
            // worked out before the next step, which clears the posting date of one article in
            // ten.
            blog.dateFound = blog.datePosted.addSecs(3600 + dice.below(86400 * 3));
            if (dice.chance(0.1)) {
                blog.datePosted = QDateTime();
            }
            blog.highRelevance = dice.chance(0.5);
            artist.blogs.append(blog);
        }

        for (int k = dice.below(7); k > 0; --k) {
            SampleReview review;
            review.id = identifier(dice, "", 32).toLower();
            review.release = albumTitle(dice);
            review.name = QStringLiteral("%1: %2").arg(artist.name, review.release);
            review.summary = QStringLiteral("%1 return with a record that rewards patience.").arg(artist.name);
            review.url = QStringLiteral("/site/reviews/%1").arg(review.id);
            review.imagePath = QStringLiteral("/pictures/cover-%1.jpg").arg(review.id);
            review.dateReviewed = dateBetween(dice, 2007, 2012);
            review.dateFound = review.dateReviewed.addDays(1 + dice.below(20));
            artist.reviews.append(review);
        }

        for (const char* key : {"lastfm_url", "itunes_url", "amazon_url", "myspace_url", "wikipedia_url", "mb_url", "official_url"}) {
            // Two of the addresses are there for every artist and cost no draw, as the test stops
            // before the dice; the others appear six times in ten.
            if (QLatin1String(key) == QLatin1String("lastfm_url") || QLatin1String(key) == QLatin1String("wikipedia_url")
                || dice.chance(0.6)) {
                QString kind = QLatin1String(key);
                // Cuts off "_url", so "mb_url" leads to a path under "mb".
                kind.chop(4);
                artist.urlPaths.insert(QLatin1String(key), QStringLiteral("/site/%1/%2").arg(kind, artist.id));
            }
        }

        // Pictures: now and then one too large for the program to keep comes first.
        if (dice.chance(0.1)) {
            artist.picturePaths.append(QStringLiteral("/pictures/%1-large.jpg").arg(artist.id));
        }
        // Two to five ordinary pictures, numbered from 1, besides the large one if there is one.
        const int pictures = 2 + dice.below(4);
        for (int k = 1; k <= pictures; ++k) {
            artist.picturePaths.append(QStringLiteral("/pictures/%1-%2.%3").arg(artist.id).arg(k).arg(dice.chance(0.6) ? "jpg" : "png"));
        }
    }
}

// The result points into artists_, so it must not be used after the catalogue is gone. An unknown
// id gives null.
const SampleArtist* SampleCatalogue::artistWithId(const QString& id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? nullptr : &artists_.at(*it);
}

// The whole name has to match, but case and accents do not count, because the index was filled
// with folded names too.
const SampleArtist* SampleCatalogue::artistNamed(const QString& name) const
{
    const auto it = byFoldedName_.constFind(folded(name));
    return it == byFoldedName_.constEnd() ? nullptr : &artists_.at(*it);
}

// Goes by id and not by address, so a copy of an artist is found as well. The result is -1 for an
// id the catalogue does not hold.
int SampleCatalogue::indexOf(const SampleArtist& artist) const
{
    return byId_.value(artist.id, -1);
}

namespace {

// Cuts after sorting, so the best known artists survive and not merely the first found. Artists of
// equal familiarity keep their catalogue order. A negative limit means no limit, and zero gives an
// empty list.
QList<const SampleArtist*> mostFamiliar(QList<const SampleArtist*> found, int limit)
{
    std::stable_sort(found.begin(), found.end(),
                     [](const SampleArtist* l, const SampleArtist* r) { return l->familiarity > r->familiarity; });
    if (limit >= 0 && found.size() > limit) {
        found.resize(limit);
    }
    return found;
}

// Counts the single-character insertions, removals and replacements that turn one text into the
// other: "wolves" to "wolfs" takes 2. Two rows are enough, since a row depends only on the one
// before it.
int editDistance(const QString& a, const QString& b)
{
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j) {
        previous[j] = int(j);
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        current[0] = int(i + 1);
        for (qsizetype j = 0; j < b.size(); ++j) {
            // Equal characters carry the diagonal cost over. Otherwise the cheapest of a
            // replacement, a removal and an insertion is taken, in that order, and costs one more.
            current[j + 1] = a[i] == b[j] ? previous[j] : 1 + std::min({previous[j], previous[j + 1], current[j]});
        }
        std::swap(previous, current);
    }
    // The last swap has moved the finished row into previous; for an empty first text this is
    // still the starting row, so the answer is the length of the second.
    return previous[b.size()];
}

} // namespace

QList<const SampleArtist*> SampleCatalogue::suggestions(const QString& text, int limit) const
{
    const QString needle = folded(text.trimmed());
    QList<const SampleArtist*> found;
    // Every name starts with an empty text, so without this a blank query would match the whole
    // catalogue.
    if (needle.isEmpty()) {
        return found;
    }
    for (const SampleArtist& artist : artists_) {
        const QString name = folded(artist.name);
        // The whole name is tried as well as its words, since a query with a space in it, such as
        // "the hol", cannot be the start of a single word. "pin" finds "The Hollow Pines" by its
        // last word.
        bool matches = name.startsWith(needle);
        for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            matches = matches || word.startsWith(needle);
        }
        if (matches) {
            found.append(&artist);
        }
    }
    return mostFamiliar(found, limit);
}

QList<const SampleArtist*> SampleCatalogue::search(const QString& name, bool fuzzy, int limit) const
{
    const QString needle = folded(name.trimmed());
    QList<const SampleArtist*> found;
    if (needle.isEmpty()) {
        return found;
    }
    for (const SampleArtist& artist : artists_) {
        const QString candidate = folded(artist.name);
        // An exact search gives at most one artist, as folded names are unique. A fuzzy one also
        // takes names that contain the query or differ by a few characters: one for queries of up
        // to 9 characters, two from 10 to 14.
        const bool matches = candidate == needle
            || (fuzzy && (candidate.contains(needle) || editDistance(candidate, needle) <= std::max<qsizetype>(1, needle.size() / 5)));
        if (matches) {
            found.append(&artist);
        }
    }
    return mostFamiliar(found, limit);
}

// Reads the ranking made by the constructor, so the order is best first and a large or negative
// limit still gives no more than the 30 stored there.
QList<const SampleArtist*> SampleCatalogue::similar(const SampleArtist& artist, int limit) const
{
    QList<const SampleArtist*> found;
    for (int index : artist.similar) {
        if (limit >= 0 && found.size() >= limit) {
            break;
        }
        found.append(&artists_.at(index));
    }
    return found;
}

// Sorts pointers to all artists and then cuts, with the same meaning of the limit as in
// mostFamiliar(). The stable sort leaves equally hot artists in catalogue order, so repeated calls
// agree.
QList<const SampleArtist*> SampleCatalogue::hottest(int limit) const
{
    QList<const SampleArtist*> found;
    for (const SampleArtist& artist : artists_) {
        found.append(&artist);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const SampleArtist* l, const SampleArtist* r) { return l->hotttnesss > r->hotttnesss; });
    if (limit >= 0 && found.size() > limit) {
        found.resize(limit);
    }
    return found;
}

} // namespace lumora::services
