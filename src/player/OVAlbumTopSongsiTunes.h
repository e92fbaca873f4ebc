#pragma once

#include "player/OVAlbumiTunes.h"

namespace lumora {

// "Top Hits": the pseudo-album that the album search puts first in an artist's list. Its songs
// are the artist's four most popular songs; it has no id, cover, dates or store page.
class OVAlbumTopSongsiTunes : public OVAlbumiTunes {
public:
    static constexpr int TopSongCount = 4;

    explicit OVAlbumTopSongsiTunes(const QString& artistName);

    void fetchTracks(const QString& countryCode, TracksSuccess success, TracksFailure failure) override;
};

} // namespace lumora
