#pragma once

#include "player/OVAlbum.h"
#include "player/OVTrack.h"
#include "player/OVTrackDelegate.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace lumora {

// The application's one preview player: the play queue, the current track, the volume and the
// transport, announced by three notifications ("trackPlayerStateChanged",
// "trackPlayerLoadingStart", "trackPlayerLoadingEnd"; no object, no user info) that the player
// bar, the album page and the queue follow. It is the delegate of every track it queues. Its
// class side is the way to the store: the album search and the popular-song player. Main
// thread only.
class OVPlayer : public QObject, public OVTrackDelegate {
    Q_OBJECT
public:
    // Previews held in memory by queued tracks other than the current and the next one are
    // released beyond this many bytes (and fetched again when played).
    static constexpr qsizetype DefaultPreviewMemoryLimit = qsizetype(64) * 1024 * 1024;

    OVPlayer();
    ~OVPlayer() override;

    static OVPlayer& sharedPlayer();
    // Puts a new, empty player in the shared one's place (tests).
    static void resetSharedPlayerForTesting();

    static QString stateNotificationName() { return QStringLiteral("trackPlayerStateChanged"); }
    static QString loadingStartNotificationName() { return QStringLiteral("trackPlayerLoadingStart"); }
    static QString loadingEndNotificationName() { return QStringLiteral("trackPlayerLoadingEnd"); }
    // Never posted: this build signs in to no streaming service.
    static QString authenticationFailedNotificationName() { return QStringLiteral("trackPlayerAuthenticationFailedNotificationName"); }
    static QString authenticationSucceededNotificationName() { return QStringLiteral("trackPlayerAuthenticationSucceededNotificationName"); }

    // The store, as the pages and the map reach it (OVAlbumiTunes).
    static void searchAlbums(const ENArtistPtr& artist, const QString& countryCode, int count, OVAlbum::AlbumsSuccess success,
                             OVAlbum::AlbumsFailure failure);
    static void playPopularTracks(const ENArtistList& artists, const QString& countryCode, int count, bool queue);

    // Streaming services: none in this build.
    static bool canSpotify() { return false; }
    static bool isSpotifyConnected() { return false; }
    static QVariantList friends() { return {}; }
    static QVariantList playlists() { return {}; }

    void postStateChangeNotification();
    void postLoadingStartedNotification();
    void postLoadingEndedNotification();

    const OVTrackList& queue() const { return queue_; }
    const OVTrackPtr& currentTrack() const { return currentTrack_; }
    void setCurrentTrack(OVTrackPtr track) { currentTrack_ = std::move(track); }
    double volume() const { return volume_; }
    // Given to every track that starts, and to the current one at once.
    void setVolume(double volume);

    void play();
    void pause();
    void skipForward();
    void skipBackward();
    bool canSkipForward() const;
    bool canSkipBackward() const;
    bool isPlaying() const;

    void queueTrack(const OVTrackPtr& track, bool atFront, bool playNow);
    // Queues the tracks as one block (at the front or the end); a track already queued moves
    // into the block. With playNow the block's first track plays at once.
    void queueTracks(const OVTrackList& tracks, bool atFront, bool playNow);
    // Out-of-range indexes (also -1) are ignored.
    void moveQueueToPosition(qsizetype index);
    void removeFromQueue(qsizetype index);
    void clearQueue();
    // The queued tracks whose album's artist has this name, compared without regard to case.
    OVTrackList getQueuedTracksByArtist(const QString& artistName) const;
    // Whether a queued track has the same name and album artist, compared without regard to case.
    bool isInQueue(const OVTrackPtr& track) const;
    // Drops the downloaded previews of every queued track but the current one.
    void clearCache();

    void spotifyAuthenticate(const QString& user, const QString& password);
    void spotifyDisconnect();

    qsizetype previewMemoryLimit() const { return previewMemoryLimit_; }
    void setPreviewMemoryLimit(qsizetype bytes);

    // OVTrackDelegate
    void trackBeganCaching(OVTrack* track) override;
    void trackFinishedCaching(OVTrack* track) override;
    void trackFailedCaching(OVTrack* track) override;
    void trackFinishedPlaying(OVTrack* track) override;

    // The alert shown when the current track's preview cannot be had.
    static QString failedTrackMessage();

signals:
    // The player's volume changed (the desktop's media controls follow it).
    void volumeChanged(double volume);

private:
    qsizetype indexOf(const OVTrack* track) const;
    OVTrackPtr nextTrack() const;
    OVTrackPtr previousTrack() const;
    void clearCurrentTrack();
    void leaveQueue(const OVTrackPtr& track);
    void releaseDistantPreviews();

    OVTrackList queue_;
    OVTrackPtr currentTrack_;
    double volume_ = 0.0;
    qsizetype previewMemoryLimit_ = DefaultPreviewMemoryLimit;
};

} // namespace lumora
