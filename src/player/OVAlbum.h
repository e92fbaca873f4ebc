#pragma once

#include "webservices/echonest/ENArtist.h"
#include "webservices/net/LMError.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace lumora {

class OVAlbum;
class OVTrack;
using OVAlbumPtr = std::shared_ptr<OVAlbum>;
using OVAlbumList = QList<OVAlbumPtr>;
using OVTrackPtr = std::shared_ptr<OVTrack>;
using OVTrackList = QList<OVTrackPtr>;

// An album as the pages list it. The base answers no data; a store form (OVAlbumiTunes) fills
// it from the store's reply. The base computes what follows from the data: the cleaned name
// and the links to the store and the streaming services. Albums are shared and compared by
// identity; their data never changes once made.
class OVAlbum : public std::enable_shared_from_this<OVAlbum> {
public:
    // The blocks of the store operations: the result first, the asking artist or album second.
    using AlbumsSuccess = std::function<void(const OVAlbumList& albums, const ENArtistPtr& artist)>;
    using AlbumsFailure = std::function<void(const LMError& error, const ENArtistPtr& artist)>;
    using TracksSuccess = std::function<void(const OVTrackList& tracks, const OVAlbumPtr& album)>;
    using TracksFailure = std::function<void(const LMError& error, const OVAlbumPtr& album)>;

    OVAlbum() = default;
    OVAlbum(const OVAlbum&) = delete;
    OVAlbum& operator=(const OVAlbum&) = delete;
    virtual ~OVAlbum();

    // Set by the album search and by the popular-song player; none for "Top Hits".
    const ENArtistPtr& enArtist() const { return enArtist_; }
    void setEnArtist(ENArtistPtr artist) { enArtist_ = std::move(artist); }

    // Data; null text and an invalid date where the album has none.
    // The store's album id, passed on as a query value as it came (integers as their digits).
    virtual QString identifier() const;
    virtual QString name() const;
    virtual QString releaseYear() const;
    virtual QString copyright() const;
    virtual QDateTime releaseDate() const;
    virtual QString releaseDateString() const;
    virtual QString largeArtworkUrl() const;
    // A picture of the cover where a store form has one; consumers fall back to it when there
    // is no artwork address.
    virtual QImage artwork() const;
    virtual QString artistName() const;

    // Computed from the data (StoreLinks).
    QString cleanedName() const;
    // The base form searches the store for the artist and the album's full name.
    virtual QString iTunesUrl() const;
    QString spotifyUrl() const;
    QString rdioUrl() const;
    QString mogUrl() const;
    QString rhapsodyUrl() const;

    // The album's songs in a store country. The base calls neither block.
    virtual void fetchTracks(const QString& countryCode, TracksSuccess success, TracksFailure failure);

    // Class operations of the store; the base forms call neither block and do nothing.
    static void searchAlbums(const ENArtistPtr& artist, const QString& countryCode, int count, AlbumsSuccess success,
                             AlbumsFailure failure);
    static void playPopularTracks(const ENArtistList& artists, const QString& countryCode, int count, bool queue);

private:
    QString searchText() const;

    ENArtistPtr enArtist_;
};

} // namespace lumora
