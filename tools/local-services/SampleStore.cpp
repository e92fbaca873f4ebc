/*
 * Builds the albums and songs of the whole catalogue once, in the constructor, from dice seeded by
 * the artist's id, so equal catalogues give equal stores. The constructor then records each
 * album's and song's position in two hashes. A song lookup goes from track id to collection id,
 * from there to the artist and album positions, and so to the stored object. The pointers handed
 * out lead into albums_, which stays unchanged after construction, so they hold for as long as the
 * store itself does.
 */
#include "local-services/SampleStore.h"
#include "local-services/Dice.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace lumora::services {

namespace {

// Works on UTF-16 code units rather than bytes and lets the product wrap at 64 bits. The result
// depends on the text alone, so it can seed dice that must repeat from run to run.
std::uint64_t hashOf(const QString& text)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL; // FNV-1a
    for (const QChar c : text) {
        hash = (hash ^ c.unicode()) * 0x100000001B3ULL;
    }
    return hash;
}

const std::array<const char*, 32> songWords = {
    "Morning", "Harbour", "Letters", "Static", "Lantern", "Undertow", "Paper", "Satellite", "Winter", "Gold",
    "Ferris", "Wheel", "Ocean", "Echo", "Midnight", "Runner", "Glass", "Garden", "Wire", "Silence",
    "Comet", "River", "Fever", "Mirror", "Signal", "Ember", "Orchard", "Telegraph", "Pilot", "Shoreline",
    "Velvet", "Thunder",
};

const std::array<const char*, 10> songForms = {
    "%1", "%1 %2", "The %1", "%1 & %2", "%1 in the %2", "Little %1", "%1 Song", "Never %1", "%1 (Reprise)", "%1 #%3",
};

const std::array<const char*, 12> albumWords = {
    "Northern", "Hollow", "Electric", "Quiet", "Distant", "Amber", "Tidal", "Lunar", "Burning", "Patient", "Swift", "Open",
};

const std::array<const char*, 12> albumNouns = {
    "Cities", "Rooms", "Signals", "Seasons", "Shores", "Hours", "Engines", "Fields", "Lights", "Machines", "Rivers", "Skies",
};

// Draws all three values even when the form lacks their marker, so each name makes the same calls
// on the dice. Markers are replaced by number because arg() fills the lowest one first: in "%1
// #%3" the second word would land where the digit belongs.
QString songName(Dice& dice)
{
    const QString form = QLatin1String(dice.pick(songForms));
    return QString(form)
        .replace(QLatin1String("%1"), QLatin1String(dice.pick(songWords)))
        .replace(QLatin1String("%2"), QLatin1String(dice.pick(songWords)))
        .replace(QLatin1String("%3"), QString::number(1 + dice.below(9)));
}

// The index matters in the last case alone, where index 2 gives "Volume 3". Two albums of an
// artist may share a name, so callers tell them apart by collection id.
QString albumName(Dice& dice, int index)
{
    switch (dice.below(4)) {
    case 0:
        return QStringLiteral("%1 %2").arg(QLatin1String(dice.pick(albumWords)), QLatin1String(dice.pick(albumNouns)));
    case 1:
        return QStringLiteral("%1 %2 (Deluxe Edition)").arg(QLatin1String(dice.pick(albumWords)), QLatin1String(dice.pick(albumNouns)));
    case 2:
        return QStringLiteral("%1").arg(QLatin1String(dice.pick(songWords)));
    default:
        return QStringLiteral("Volume %1").arg(index + 1);
    }
}

} // namespace

// Needs a catalogue that is not null. The values come from one run of dice per artist, so an added
// or moved draw changes whatever is drawn after it for that artist.
SampleStore::SampleStore(std::shared_ptr<const SampleCatalogue> catalogue)
    : catalogue_(std::move(catalogue))
{
    const QList<SampleArtist>& artists = catalogue_->artists();
    albums_.reserve(artists.size());
    for (int a = 0; a < artists.size(); ++a) {
        const SampleArtist& artist = artists.at(a);
        // The seed follows the artist's id, not the position: reordering the catalogue keeps the
        // names and dates, but shifts the ids below, which are made from the position.
        Dice dice(hashOf(artist.id) ^ 0x53544F5245ULL);
        QList<SampleAlbum> albums;
        const int studioCount = 2 + dice.below(3);
        int year = 1994 + dice.below(10);
        for (int i = 0; i < studioCount; ++i) {
            SampleAlbum album;
            // Sixteen ids are set aside per artist, more than the four studio albums and one live
            // album that can occur. Album 2 of artist 3 gets 300000000 + 48 + 2 = 300000050.
            album.collectionId = 300000000 + qint64(a) * 16 + i;
            album.name = albumName(dice, i);
            album.artistIndex = a;
            // Days stop at 28 so that the date exists in any month.
            album.releaseDate = QDateTime(QDate(year, 1 + dice.below(12), 1 + dice.below(28)), QTime(7, 0), Qt::UTC);
            album.copyright = QStringLiteral("\u2117 %1 %2 Records").arg(year).arg(QLatin1String(dice.pick(albumWords)));
            const int songCount = 6 + dice.below(7);
            QSet<QString> names;
            for (int t = 0; t < songCount; ++t) {
                SampleSong song;
                // Evaluated left to right: the album's offset times 32, plus the track. For album
                // 300000050 and t = 3 that is 600000000 + 50 * 32 + 3 = 600001603. An album has at
                // most 12 songs, so the blocks of 32 don't overlap.
                song.trackId = 600000000 + album.collectionId % 100000000 * 32 + t;
                // Draws again until the name is new within this album, ignoring case. Other albums
                // of the artist may use it too.
                do {
                    song.name = songName(dice);
                } while (names.contains(song.name.toLower()));
                names.insert(song.name.toLower());
                song.trackNumber = t + 1;
                song.timeMillis = 150000 + dice.below(150000);
                album.songs.append(song);
            }
            albums.append(album);
            // Moves on by at least a year, so studio albums are in release order and a live album
            // comes after the last of them.
            year += 1 + dice.below(3);
        }
        // A live album repeats the best-known songs of the first record.
        if (dice.chance(0.6)) {
            SampleAlbum live;
            live.collectionId = 300000000 + qint64(a) * 16 + studioCount;
            live.name = QStringLiteral("Live at the %1").arg(QLatin1String(dice.pick(albumNouns)));
            live.artistIndex = a;
            live.releaseDate = QDateTime(QDate(year, 1 + dice.below(12), 1 + dice.below(28)), QTime(7, 0), Qt::UTC);
            live.copyright = QStringLiteral("\u2117 %1 %2 Live").arg(year).arg(artist.name);
            // Refers into albums, so the live album is appended after the copying, when the
            // reference is no longer needed. The songs taken are the first four by track number,
            // as popularity is not dealt out yet; they keep name and length but get their own ids.
            const QList<SampleSong>& first = albums.first().songs;
            for (int t = 0; t < std::min<int>(4, int(first.size())); ++t) {
                SampleSong song = first.at(t);
                song.trackId = 600000000 + live.collectionId % 100000000 * 32 + t;
                song.trackNumber = t + 1;
                live.songs.append(song);
            }
            albums.append(live);
        }
        albums_.append(albums);
        // Popularity: a fixed shuffle of every song of the artist.
        QList<SampleSong*> songs;
        // Ranks go into the stored lists, not the local copy. The pointers stay good because no
        // list grows until the ranks are written.
        for (SampleAlbum& album : albums_.last()) {
            for (SampleSong& song : album.songs) {
                songs.append(&song);
            }
        }
        // Fisher-Yates from the end; i + 1 lets a song stay in place. The ranks become 0 to n - 1
        // without duplicates, and a live version is ranked apart from its studio song.
        for (qsizetype i = songs.size() - 1; i > 0; --i) {
            std::swap(songs[i], songs[dice.below(int(i + 1))]);
        }
        for (qsizetype i = 0; i < songs.size(); ++i) {
            songs[i]->popularityRank = int(i);
        }
        for (int i = 0; i < albums_.last().size(); ++i) {
            const SampleAlbum& album = albums_.last().at(i);
            albumIndex_.insert(album.collectionId, {a, i});
            for (int s = 0; s < album.songs.size(); ++s) {
                songIndex_.insert(album.songs.at(s).trackId, {album.collectionId, s});
            }
        }
    }
}

// An index out of range, such as -1, gives a shared empty list, so the returned reference is valid
// either way.
const QList<SampleAlbum>& SampleStore::albumsOf(int artistIndex) const
{
    static const QList<SampleAlbum> none;
    return artistIndex >= 0 && artistIndex < albums_.size() ? albums_.at(artistIndex) : none;
}

const SampleAlbum* SampleStore::albumWithId(qint64 collectionId) const
{
    const auto it = albumIndex_.constFind(collectionId);
    if (it == albumIndex_.constEnd()) {
        return nullptr;
    }
    return &albums_.at(it->first).at(it->second);
}

// An unknown id leaves *album untouched, so callers should set it beforehand. The owner needs no
// null check: the constructor enters an album in albumIndex_ before its songs in songIndex_.
const SampleSong* SampleStore::songWithId(qint64 trackId, const SampleAlbum** album) const
{
    const auto it = songIndex_.constFind(trackId);
    if (it == songIndex_.constEnd()) {
        return nullptr;
    }
    const SampleAlbum* owner = albumWithId(it->first);
    if (album) {
        *album = owner;
    }
    return &owner->songs.at(it->second);
}

QList<QPair<const SampleAlbum*, const SampleSong*>> SampleStore::popularSongs(int artistIndex) const
{
    QList<QPair<const SampleAlbum*, const SampleSong*>> songs;
    for (const SampleAlbum& album : albumsOf(artistIndex)) {
        for (const SampleSong& song : album.songs) {
            songs.append({&album, &song});
        }
    }
    std::stable_sort(songs.begin(), songs.end(),
                     [](const auto& a, const auto& b) { return a.second->popularityRank < b.second->popularityRank; });
    return songs;
}

// A live version has its own track id and so starts from another seed than the studio song.
quint64 SampleStore::melodySeed(qint64 trackId)
{
    return Dice(quint64(trackId) * 0x9E3779B97F4A7C15ULL).next();
}

} // namespace lumora::services
