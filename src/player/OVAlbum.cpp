/*
 * Supplies the empty answers of a plain album and builds the search links from the album's data.
 * The links read artistName() and name() through virtual calls, so a derived album gets working
 * links by overriding the data alone.
 */
#include "player/OVAlbum.h"

#include "player/StoreLinks.h"

namespace lumora {

OVAlbum::~OVAlbum() = default;

QString OVAlbum::identifier() const { return {}; }
QString OVAlbum::name() const { return {}; }
QString OVAlbum::releaseYear() const { return {}; }
QString OVAlbum::copyright() const { return {}; }
QDateTime OVAlbum::releaseDate() const { return {}; }
QString OVAlbum::releaseDateString() const { return {}; }
QString OVAlbum::largeArtworkUrl() const { return {}; }
QImage OVAlbum::artwork() const { return {}; }
QString OVAlbum::artistName() const { return {}; }

QString OVAlbum::cleanedName() const
{
    return StoreLinks::cleanedName(name());
}

QString OVAlbum::iTunesUrl() const
{
    return StoreLinks::advancedSearchUrl(artistName(), name());
}

QString OVAlbum::spotifyUrl() const
{
    // Only this link uses the cleaned name; the store search and the other services get the full
    // one.
    return StoreLinks::spotifyUrl(artistName(), QStringLiteral("album"), cleanedName());
}

QString OVAlbum::searchText() const
{
    return StoreLinks::searchText({artistName(), name()});
}

QString OVAlbum::rdioUrl() const { return StoreLinks::rdioUrl(searchText()); }
QString OVAlbum::mogUrl() const { return StoreLinks::mogUrl(searchText()); }
QString OVAlbum::rhapsodyUrl() const { return StoreLinks::rhapsodyUrl(searchText()); }

void OVAlbum::fetchTracks(const QString&, TracksSuccess, TracksFailure) {}

// Being static, this and playPopularTracks are hidden by a derived class, not overridden: a call
// written OVAlbum:: always ends here.
void OVAlbum::searchAlbums(const ENArtistPtr&, const QString&, int, AlbumsSuccess, AlbumsFailure) {}

void OVAlbum::playPopularTracks(const ENArtistList&, const QString&, int, bool) {}

} // namespace lumora
