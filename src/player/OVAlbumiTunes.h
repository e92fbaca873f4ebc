#pragma once

#include "player/OVAlbum.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lumora {

class ItunesHTTPClient;

// An album of the store, made from one result of its Search or Lookup services, whose class side
// is the store's client: it searches an artist's albums, looks up an album's songs, fetches an
// artist's most popular songs, and plays or queues the most popular songs of several artists.
// Every block runs on the main thread.
class OVAlbumiTunes : public OVAlbum {
public:
    using PopularSuccess = std::function<void(const QString& artistName, const OVTrackList& tracks)>;
    using PopularFailure = std::function<void(const QString& artistName, const LMError& error)>;

    explicit OVAlbumiTunes(QJsonObject dictionary);

    const QJsonObject& dictionary() const { return dictionary_; }
    void setDictionary(QJsonObject dictionary) { dictionary_ = std::move(dictionary); }

    QString identifier() const override;
    QString name() const override;
    // The 100 x 100 cover; largeArtworkUrl the same address at 200 x 200.
    QString artworkUrl() const;
    QString largeArtworkUrl() const override;
    QString copyright() const override;
    // The store's "releaseDate" (year-month-day T hours:minutes:seconds Z) read as a local
    // time, so that the day shown is the store's day in every time zone.
    QDateTime releaseDate() const override;
    // The medium form of the date in the listener's locale ("May 18, 2009").
    QString releaseDateString() const override;
    QString releaseYear() const override;
    QString artistName() const override;
    // The album's store page.
    QString iTunesUrl() const override;

    void fetchTracks(const QString& countryCode, TracksSuccess success, TracksFailure failure) override;

    static ItunesHTTPClient& sharedClient();
    // The form in which the searches compare artist names: without full stops, commas,
    // apostrophes and double quotes, in lower case, without a leading "the ".
    static QString prepareSearch(const QString& name);

    // The artist's albums with count as the limit: those whose artist is the searched one, with
    // "Top Hits" first; an empty list (and no "Top Hits") when none matched.
    static void searchAlbums(const ENArtistPtr& artist, const QString& countryCode, int count, AlbumsSuccess success,
                             AlbumsFailure failure);
    // Up to count of the artist's songs, most popular first, never two whose names differ only
    // in letter case.
    static void fetchPopularTracks(const QString& artistName, const QString& countryCode, int count, PopularSuccess success,
                                   PopularFailure failure);
    // Queues the popular songs of each artist (with queue false: plays the first answer that has
    // songs at once). The player's loading indicator runs until every artist has answered.
    static void playPopularTracks(const ENArtistList& artists, const QString& countryCode, int count, bool queue);

    // The song results of a song search that the popular songs keep, as tracks whose albums
    // are made of the results themselves (and carry the artist when one is given).
    static OVTrackList popularTracksFromReply(const QJsonDocument& reply, const QString& artistName, int count,
                                              const ENArtistPtr& artist);

private:
    static void searchSongs(const QString& artistName, const QString& countryCode, int count,
                            std::function<void(const QJsonDocument&)> success, std::function<void(const LMError&)> failure);

    QJsonObject dictionary_;
};

} // namespace lumora
