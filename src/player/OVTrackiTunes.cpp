/*
 * Downloads a song's preview into memory and plays it from there, reading the song's texts from
 * the store's JSON. play() without data starts a download and returns false; the delegate is told
 * when the bytes arrive and is expected to call play() again. A download is tried twice, the
 * second time with another user agent. Each start makes a new sound, whose callbacks and fade
 * timer lead back here until releaseSound() lets it go. Failures reach the delegate after the call
 * that caused them has returned or from the download's own callback.
 */
#include "player/OVTrackiTunes.h"

#include "player/ItunesHTTPRequestOperation.h"
#include "player/OVTrackDelegate.h"
#include "player/PlaybackClock.h"
#include "player/PreviewSoundFactory.h"
#include "player/StoreResultFields.h"
#include "platform/Log.h"

#include <QTimer>

#include <algorithm>

namespace lumora {

namespace {

// Seconds. The ordinary check runs at half the fade length, so the fade is noticed with about half
// a second or more left.
constexpr double FadeCheckInterval = 0.5;
constexpr double FadeStepInterval = 0.1;
constexpr double FadeLength = 1.0;

} // namespace

// context_ is the receiver of the zero-delay calls below. Qt drops them when it is destroyed with
// the track, so they never run on a dead one.
OVTrackiTunes::OVTrackiTunes(QJsonObject dictionary, OVAlbumPtr album)
    : dictionary_(std::move(dictionary))
    , fadeTimer_(PlaybackClock::shared().makeTimer())
    , context_(std::make_unique<QObject>())
{
    setAlbum(std::move(album));
}

OVTrackiTunes::~OVTrackiTunes()
{
    // A download still running is cancelled and reports nothing; the sound no longer reports
    // to this track and stops.
    if (download_) {
        download_->cancel();
        download_.reset();
    }
    fadeTimer_->cancel();
    releaseSound();
}

// --- Data -------------------------------------------------------------------------------------

QString OVTrackiTunes::name() const
{
    const QString censored = StoreResultFields::text(dictionary_, QStringLiteral("trackCensoredName"));
    if (!censored.isNull()) {
        return censored;
    }
    return StoreResultFields::text(dictionary_, QStringLiteral("trackName"));
}

QString OVTrackiTunes::albumName() const { return StoreResultFields::text(dictionary_, QStringLiteral("collectionName")); }
QString OVTrackiTunes::artistName() const { return StoreResultFields::text(dictionary_, QStringLiteral("artistName")); }
QString OVTrackiTunes::identifier() const { return StoreResultFields::text(dictionary_, QStringLiteral("trackId")); }
QString OVTrackiTunes::viewUrl() const { return StoreResultFields::webAddress(dictionary_, QStringLiteral("trackViewUrl")); }
int OVTrackiTunes::trackNumber() const { return StoreResultFields::integer(dictionary_, QStringLiteral("trackNumber")); }

double OVTrackiTunes::actualDuration() const
{
    return player_ ? player_->duration() : 0.0;
}

double OVTrackiTunes::playbackPosition() const
{
    return player_ ? player_->currentTime() : 0.0;
}

void OVTrackiTunes::setPlaybackPosition(double seconds)
{
    if (player_) {
        player_->setCurrentTime(seconds);
    }
}

bool OVTrackiTunes::isPlaying() const
{
    // Tells whether a sound exists and is not paused, without asking the sound itself. It is false
    // during a download, which lets the player's second play() call through.
    return player_ && !paused();
}

// --- Playback ---------------------------------------------------------------------------------

bool OVTrackiTunes::play()
{
    if (data_.isEmpty()) {
        cache();
        return false;
    }
    // A sound left from an earlier start is detached first, so its end cannot be taken for the end
    // of the new one.
    releaseSound();
    player_ = PreviewSoundFactory::shared().soundWithData(data_);
    if (!player_) {
        // Bytes no sound can be made of are of no use: dropped, and reported like a failed
        // download, so the player tells the listener instead of waiting for a sound that
        // never comes.
        LMLog(QStringLiteral("The preview of \"%1\" is not a sound that can be played").arg(name()));
        data_.clear();
        reportFailureLater();
        return false;
    }
    // Set before the start, so that an early end or failure is not missed.
    player_->setCallbacks([this] { soundDidFinishPlaying(); }, [this](const QString& reason) { soundDidFail(reason); });
    player_->setVolume(static_cast<float>(volume()));
    fadeTimer_->start(FadeCheckInterval, [this] { onFadeTimer(); });
    if (!player_->play()) {
        // This releases player_ and cancels the fade timer started above, so the sound must not be
        // used after it.
        soundDidFail(QStringLiteral("the sound did not start"));
        return false;
    }
    return true;
}

void OVTrackiTunes::stop()
{
    // The base version only clears the flag. The override would resume a paused sound just before
    // it is stopped. A running download is not cancelled here.
    OVTrack::setPaused(false);
    fadeTimer_->cancel();
    if (player_) {
        player_->pause();
        releaseSound();
    }
}

void OVTrackiTunes::setPaused(bool paused)
{
    OVTrack::setPaused(paused);
    if (player_) {
        if (paused) {
            player_->pause();
        } else {
            player_->resume();
        }
    }
}

void OVTrackiTunes::setVolume(double volume)
{
    OVTrack::setVolume(volume);
    if (player_) {
        player_->setVolume(static_cast<float>(volume));
    }
}

void OVTrackiTunes::onFadeTimer()
{
    if (!player_ || !isPlaying()) {
        return;
    }
    const double length = actualDuration();
    const double remaining = length - playbackPosition();
    // A sound whose length is not known yet has not begun to end.
    if (length > 0.0 && remaining < FadeLength) {
        fadeTimer_->start(FadeStepInterval, [this] { onFadeTimer(); });
        // Each step multiplies the sound's current volume, so the drop compounds: from 0.8 with
        // 0.9 s left it becomes 0.72, and with 0.8 s left 0.576. The track's own volume() is
        // untouched, so the next start is at full level. The maximum keeps a position past the end
        // from giving a negative volume.
        const double lowered = std::max(0.0, remaining) * double(player_->volume());
        player_->setVolume(static_cast<float>(lowered));
    } else {
        fadeTimer_->start(FadeCheckInterval, [this] { onFadeTimer(); });
    }
}

void OVTrackiTunes::soundDidFinishPlaying()
{
    fadeTimer_->cancel();
    // The sound goes before the delegate hears of it, so isPlaying() is already false when the
    // player skips on or tells its observers.
    releaseSound();
    if (OVTrackDelegate* listener = delegate()) {
        listener->trackFinishedPlaying(this);
    }
}

void OVTrackiTunes::soundDidFail(const QString& reason)
{
    LMLog(QStringLiteral("The preview of \"%1\" cannot be played: %2").arg(name(), reason));
    fadeTimer_->cancel();
    releaseSound();
    // With the bytes gone, the next play() downloads again instead of failing on the same data.
    data_.clear();
    reportFailureLater();
}

void OVTrackiTunes::releaseSound()
{
    if (player_) {
        // Detached before it is let go, so nothing the sound reports afterwards reaches this
        // track.
        player_->setCallbacks(nullptr, nullptr);
        player_.reset();
    }
}

// --- Download ---------------------------------------------------------------------------------

void OVTrackiTunes::cache()
{
    if (isCaching_) {
        // A download begun ahead of time was announced while the track was not current, and the
        // player ignored that. When the track becomes current, repeating the notice lets the
        // loading state show.
        if (OVTrackDelegate* listener = delegate()) {
            listener->trackBeganCaching(this);
        }
        return;
    }
    if (!data_.isEmpty()) {
        return;
    }
    if (OVTrackDelegate* listener = delegate()) {
        listener->trackBeganCaching(this);
    }
    isCaching_ = true;
    cacheTrack(std::nullopt);
}

void OVTrackiTunes::clearCache()
{
    // A running download is not stopped and fills data_ again when it ends.
    data_.clear();
}

// Called without a user agent for the first try and with ITunesUserAgent for the second.
// isCaching_ stays true across both, so callers see one download.
void OVTrackiTunes::cacheTrack(const std::optional<QByteArray>& userAgent)
{
    const QString address = StoreResultFields::webAddress(dictionary_, QStringLiteral("previewUrl"));
    if (address.isEmpty()) {
        LMLog(QStringLiteral("The song \"%1\" has no preview address to download").arg(name()));
        isCaching_ = true;
        download_.reset();
        // Reported from the event loop, so that play() or cache() returns to its caller first.
        // There is no second try, since the address would still be missing.
        QTimer::singleShot(0, context_.get(), [this] { trackFailedCaching(); });
        return;
    }
    LMURLRequest request{QUrl(address)};
    if (userAgent) {
        request.setValue(*userAgent, "User-Agent");
    }
    download_ = std::make_shared<ItunesHTTPRequestOperation>(request);
    const bool firstTry = !userAgent.has_value();
    const auto failed = [this, firstTry](const QString& reason) {
        download_.reset();
        LMLog(QStringLiteral("The preview of \"%1\" could not be downloaded: %2").arg(name(), reason));
        // The flag was captured when this request was made: the first failure starts the second
        // request, and the failure of that one is final.
        if (firstTry) {
            cacheTrack(ITunesUserAgent);
        } else {
            trackFailedCaching();
        }
    };
    download_->setCompletionBlocks(
        [this, failed](const QByteArray& body) {
            if (body.isEmpty()) {
                // An empty preview is no preview: tried again like any failed download.
                failed(QStringLiteral("the reply was empty"));
                return;
            }
            download_.reset();
            // Stored before the delegate is told, because the player calls play() at once and
            // needs the bytes there.
            data_ = body;
            trackFinishedCaching();
        },
        [failed](const LMError& error) { failed(error.localizedDescription()); });
    download_->start();
}

void OVTrackiTunes::trackFinishedCaching()
{
    isCaching_ = false;
    if (OVTrackDelegate* listener = delegate()) {
        listener->trackFinishedCaching(this);
    }
}

void OVTrackiTunes::trackFailedCaching()
{
    // Cleared first, so a delegate that answers by calling play() starts a new download instead of
    // joining one that has ended.
    isCaching_ = false;
    if (OVTrackDelegate* listener = delegate()) {
        listener->trackFailedCaching(this);
    }
}

void OVTrackiTunes::reportFailureLater()
{
    QTimer::singleShot(0, context_.get(), [this] {
        // The delegate is looked up when the call runs, so a track that has left the queue
        // meanwhile reports to nobody.
        if (OVTrackDelegate* listener = delegate()) {
            listener->trackFailedCaching(this);
        }
    });
}

} // namespace lumora
