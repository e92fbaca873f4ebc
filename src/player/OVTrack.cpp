/*
 * Gives tracks a neutral base: it remembers the paused flag, position and volume, but has no song
 * data and makes no sound. The links and the cleaned name are built here from the virtual name()
 * and the album, so a subclass that overrides name() changes them without further code. An album
 * that is not set gives null texts.
 */
#include "player/OVTrack.h"

#include "player/StoreLinks.h"

#include <atomic>
#include <cmath>

namespace lumora {

namespace {

quint64 nextSerialNumber()
{
    // Numbers start at 1, and the atomic increment keeps them unique even when tracks are made on
    // several threads.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1);
}

} // namespace

OVTrack::OVTrack()
    : serialNumber_(nextSerialNumber())
{
}

OVTrack::~OVTrack() = default;

void OVTrack::setPaused(bool paused) { paused_ = paused; }
double OVTrack::playbackPosition() const { return playbackPosition_; }
void OVTrack::setPlaybackPosition(double seconds) { playbackPosition_ = seconds; }
void OVTrack::setVolume(double volume) { volume_ = volume; }

bool OVTrack::play() { return false; }
void OVTrack::stop() {}
void OVTrack::cache() {}
void OVTrack::clearCache() {}
bool OVTrack::isPlaying() const { return false; }
bool OVTrack::isLoading() const { return false; }
qsizetype OVTrack::cachedDataSize() const { return 0; }

QString OVTrack::identifier() const { return {}; }
QString OVTrack::name() const { return {}; }
QString OVTrack::albumName() const { return {}; }
QString OVTrack::artistName() const { return {}; }
QString OVTrack::viewUrl() const { return {}; }
QJsonObject OVTrack::rawTrack() const { return {}; }
double OVTrack::duration() const { return 0.0; }
double OVTrack::actualDuration() const { return 0.0; }
int OVTrack::trackNumber() const { return 0; }

QString OVTrack::cleanedName() const
{
    return StoreLinks::cleanedName(name());
}

QString OVTrack::formattedTime(double seconds)
{
    // Whole seconds first: minutes and seconds taken apart in floating point lose a second
    // now and then (61 s would read "1:00").
    const double whole = std::isfinite(seconds) && seconds > 0.0 ? std::trunc(seconds) : 0.0;
    // Converting a double beyond the range of qint64 is undefined, so huge values are capped
    // before the cast.
    const qint64 total = whole < 9.0e15 ? static_cast<qint64>(whole) : qint64(9e15);
    // Seconds are padded to two digits and minutes do not roll over into hours: 125.9 gives "2:05"
    // and 3725 gives "62:05".
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString OVTrack::albumArtistName() const
{
    return album_ ? album_->artistName() : QString();
}

QString OVTrack::albumTitle() const
{
    return album_ ? album_->name() : QString();
}

QString OVTrack::iTunesUrl() const
{
    return StoreLinks::advancedSearchUrl(albumArtistName(), name());
}

QString OVTrack::spotifyUrl() const
{
    return StoreLinks::spotifyUrl(albumArtistName(), QStringLiteral("track"), cleanedName());
}

QString OVTrack::searchText() const
{
    return StoreLinks::searchText({albumArtistName(), albumTitle(), name()});
}

QString OVTrack::rdioUrl() const { return StoreLinks::rdioUrl(searchText()); }
QString OVTrack::mogUrl() const { return StoreLinks::mogUrl(searchText()); }
QString OVTrack::rhapsodyUrl() const { return StoreLinks::rhapsodyUrl(searchText()); }

} // namespace lumora
