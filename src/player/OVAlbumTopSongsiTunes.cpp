/*
 * Presents an artist's popular songs as an album by giving the base a dictionary of two fields and
 * replacing the lookup by id with a song search.
 */
#include "player/OVAlbumTopSongsiTunes.h"

namespace lumora {

OVAlbumTopSongsiTunes::OVAlbumTopSongsiTunes(const QString& artistName)
    : OVAlbumiTunes(QJsonObject{{QStringLiteral("artistName"), artistName}, {QStringLiteral("collectionName"), QStringLiteral("Top Hits")}})
{
}

void OVAlbumTopSongsiTunes::fetchTracks(const QString& countryCode, TracksSuccess success, TracksFailure failure)
{
    // Both blocks hold this pointer, so the album lives until the answer comes. It must already be
    // owned by a shared_ptr.
    const OVAlbumPtr self = shared_from_this();
    fetchPopularTracks(
        artistName(), countryCode, TopSongCount,
        [self, success = std::move(success)](const QString&, const OVTrackList& tracks) {
            if (success) {
                success(tracks, self);
            }
        },
        [self, failure = std::move(failure)](const QString&, const LMError& error) {
            if (failure) {
                failure(error, self);
            }
        });
}

} // namespace lumora
