#pragma once

#include "player/OVAlbum.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace lumora {

class OVTrackDelegate;

// A song as the pages list it and the player queues it. The base answers no data and plays
// nothing; the store form (OVTrackiTunes) downloads the song's preview and plays it. The base
// computes the cleaned name, the duration texts and the links; every link takes the artist's
// name from the track's album. Tracks are shared and compared by identity.
class OVTrack : public std::enable_shared_from_this<OVTrack> {
public:
    OVTrack();
    OVTrack(const OVTrack&) = delete;
    OVTrack& operator=(const OVTrack&) = delete;
    virtual ~OVTrack();

    // The listener paused the track; the store form pauses or resumes its sound.
    bool paused() const { return paused_; }
    virtual void setPaused(bool paused);

    // The player, set when the track is queued; not owned, cleared by the player it names.
    OVTrackDelegate* delegate() const { return delegate_; }
    void setDelegate(OVTrackDelegate* delegate) { delegate_ = delegate; }

    const OVAlbumPtr& album() const { return album_; }
    void setAlbum(OVAlbumPtr album) { album_ = std::move(album); }

    // Seconds into the playing preview; the store form reads and moves its sound.
    virtual double playbackPosition() const;
    virtual void setPlaybackPosition(double seconds);

    // 0.0 to 1.0: what the player gave the track.
    double volume() const { return volume_; }
    virtual void setVolume(double volume);

    // Transport, driven by the player. The base plays nothing (play answers false).
    virtual bool play();
    virtual void stop();
    // Downloads the preview ahead of playing it; clearCache drops what was downloaded.
    virtual void cache();
    virtual void clearCache();
    virtual bool isPlaying() const;
    virtual bool isLoading() const;
    // Bytes of preview held in memory (the player keeps their sum bounded).
    virtual qsizetype cachedDataSize() const;

    // The store's id of the song, as its digits; null where there is none. Two track objects
    // with the same id are the same song of the store (a page that looks an album up again
    // gets new objects for the songs already queued).
    virtual QString identifier() const;
    virtual QString name() const;
    virtual QString albumName() const;
    virtual QString artistName() const;
    virtual QString viewUrl() const;
    virtual QJsonObject rawTrack() const;
    // The nominal length and the length of the loaded sound, in seconds.
    virtual double duration() const;
    virtual double actualDuration() const;
    virtual int trackNumber() const;

    // A number of this track unique in the process, for names that must tell tracks apart
    // (the desktop's media controls).
    quint64 serialNumber() const { return serialNumber_; }

    QString cleanedName() const;
    double durationMinutes() const { return duration() / 60.0; }
    double actualDurationMinutes() const { return actualDuration() / 60.0; }
    double playbackPositionMinutes() const { return playbackPosition() / 60.0; }
    QString durationFormatted() const { return formattedTime(duration()); }
    QString actualDurationFormatted() const { return formattedTime(actualDuration()); }
    QString playbackPositionFormatted() const { return formattedTime(playbackPosition()); }

    // The base form searches the store for the album's artist and the track's name.
    virtual QString iTunesUrl() const;
    QString spotifyUrl() const;
    QString rdioUrl() const;
    QString mogUrl() const;
    QString rhapsodyUrl() const;

    // "m:ss" from the whole seconds (truncated, never rounded): 61.0 gives "1:01", 59.999
    // "0:59"; what is not a positive number of seconds gives "0:00".
    static QString formattedTime(double seconds);

private:
    QString albumArtistName() const;
    QString albumTitle() const;
    QString searchText() const;

    bool paused_ = false;
    OVTrackDelegate* delegate_ = nullptr;
    OVAlbumPtr album_;
    double playbackPosition_ = 0.0;
    double volume_ = 0.0;
    quint64 serialNumber_;
};

} // namespace lumora
