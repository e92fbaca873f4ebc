#pragma once

#include "local-services/SampleCatalogue.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace lumora::services {

struct SampleSong {
    qint64 trackId = 0;
    QString name;
    int trackNumber = 0;
    int timeMillis = 0;
    // Lower is more popular, across all songs of the artist.
    int popularityRank = 0;
};

struct SampleAlbum {
    qint64 collectionId = 0;
    QString name;
    int artistIndex = 0;
    QDateTime releaseDate; // UTC, 07:00 on the release day, as the store gives it
    QString copyright;
    QList<SampleSong> songs;
};

// The music store's part of the sample catalogue: every artist's albums with their songs, the
// same for the same catalogue. A live album repeats a studio song now and then, as stores do,
// so that a song search meets the same name twice.
class SampleStore {
public:
    explicit SampleStore(std::shared_ptr<const SampleCatalogue> catalogue);

    const SampleCatalogue& catalogue() const { return *catalogue_; }
    const QList<SampleAlbum>& albumsOf(int artistIndex) const;
    const SampleAlbum* albumWithId(qint64 collectionId) const;
    // The song and its album, or nothing.
    const SampleSong* songWithId(qint64 trackId, const SampleAlbum** album = nullptr) const;
    // The artist's songs, the most popular first.
    QList<QPair<const SampleAlbum*, const SampleSong*>> popularSongs(int artistIndex) const;

    // What the preview of a song plays: a number chosen from the song, the seed of its melody.
    static quint64 melodySeed(qint64 trackId);

private:
    std::shared_ptr<const SampleCatalogue> catalogue_;
    QList<QList<SampleAlbum>> albums_;
    QHash<qint64, QPair<int, int>> albumIndex_;     // collection id -> (artist, album)
    QHash<qint64, QPair<qint64, int>> songIndex_;   // track id -> (collection id, song)
};

} // namespace lumora::services
