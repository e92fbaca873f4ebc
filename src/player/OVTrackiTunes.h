#pragma once

#include "player/OVTrack.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

#include <memory>
#include <optional>

namespace lumora {

class ItunesHTTPRequestOperation;
class PlaybackTimer;
class PreviewSound;

// A song of the store, made from one song result of its Search or Lookup services. It
// downloads the song's preview whole into memory (a first try as the network library sends it,
// one retry with the store application's user agent), plays it from memory, fades it out over
// its last second, and tells its delegate, the player, about the download and the end of
// playback.
class OVTrackiTunes : public OVTrack {
public:
    static inline const QByteArray ITunesUserAgent = QByteArrayLiteral("iTunes/9.0.3 (Macintosh; U; Intel Mac OS X 10_6_2; en-us)");
    static constexpr double PreviewDuration = 30.0;

    OVTrackiTunes(QJsonObject dictionary, OVAlbumPtr album);
    ~OVTrackiTunes() override;

    const QJsonObject& dictionary() const { return dictionary_; }
    // The preview's bytes; empty until a download succeeded, and after clearCache.
    const QByteArray& data() const { return data_; }
    bool isCaching() const { return isCaching_; }
    // The sound of the current playback; none when stopped or finished.
    PreviewSound* player() const { return player_.get(); }

    bool play() override;
    void stop() override;
    void cache() override;
    void clearCache() override;
    void setPaused(bool paused) override;
    void setVolume(double volume) override;
    double playbackPosition() const override;
    void setPlaybackPosition(double seconds) override;
    bool isPlaying() const override;
    bool isLoading() const override { return isCaching_; }
    qsizetype cachedDataSize() const override { return data_.size(); }

    QString identifier() const override;
    QString name() const override;
    QString albumName() const override;
    QString artistName() const override;
    QString viewUrl() const override;
    QString iTunesUrl() const override { return viewUrl(); }
    QJsonObject rawTrack() const override { return dictionary_; }
    int trackNumber() const override;
    double duration() const override { return PreviewDuration; }
    double actualDuration() const override;

private:
    void cacheTrack(const std::optional<QByteArray>& userAgent);
    void trackFinishedCaching();
    void trackFailedCaching();
    void onFadeTimer();
    void soundDidFinishPlaying();
    void soundDidFail(const QString& reason);
    void releaseSound();
    // Reports a failed download from the event loop, not from inside the caller's operation.
    void reportFailureLater();

    bool isCaching_ = false;
    QJsonObject dictionary_;
    QByteArray data_;
    std::unique_ptr<PreviewSound> player_;
    std::unique_ptr<PlaybackTimer> fadeTimer_;
    std::shared_ptr<ItunesHTTPRequestOperation> download_;
    // Context of deferred calls: they are dropped with the track.
    std::unique_ptr<QObject> context_;
};

} // namespace lumora
