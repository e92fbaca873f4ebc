/*
 * Passes D-Bus property reads and method calls on to MprisService and keeps no playback state of
 * its own. Whether skipping, playing and pausing are possible is asked of the service's player
 * directly. In the other direction, the service's seeked signal goes out as Seeked.
 */
#include "player/MprisPlayerAdaptor.h"

#include "player/MprisService.h"
#include "player/OVPlayer.h"

namespace lumora {

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService& service, QObject* object)
    : QDBusAbstractAdaptor(object)
    , service_(service)
{
    // Signal is joined to signal, so the position goes out unchanged; Qt ends the connection when
    // either object is destroyed.
    connect(&service_, &MprisService::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const { return service_.playbackStatus(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return service_.metadata(); }
double MprisPlayerAdaptor::volume() const { return service_.volume(); }
void MprisPlayerAdaptor::setVolume(double volume) { service_.setVolume(volume); }
qlonglong MprisPlayerAdaptor::position() const { return service_.position(); }
bool MprisPlayerAdaptor::canGoNext() const { return service_.player().canSkipForward(); }
bool MprisPlayerAdaptor::canGoPrevious() const { return service_.player().canSkipBackward(); }
// CanPlay and CanPause depend only on there being a current track, so neither changes when
// playback is paused.
bool MprisPlayerAdaptor::canPlay() const { return bool(service_.player().currentTrack()); }
bool MprisPlayerAdaptor::canPause() const { return bool(service_.player().currentTrack()); }
bool MprisPlayerAdaptor::canSeek() const { return service_.canSeek(); }

void MprisPlayerAdaptor::Next() { service_.next(); }
void MprisPlayerAdaptor::Previous() { service_.previous(); }
void MprisPlayerAdaptor::Pause() { service_.pause(); }
void MprisPlayerAdaptor::PlayPause() { service_.playPause(); }
void MprisPlayerAdaptor::Stop() { service_.stop(); }
void MprisPlayerAdaptor::Play() { service_.play(); }
// The offset is relative to the current position and may be negative, while SetPosition takes an
// absolute place; MPRIS gives both in microseconds.
void MprisPlayerAdaptor::Seek(qlonglong offset) { service_.seek(offset); }
// Whether the track id still names the current song is not checked here; the service receives its
// path as text.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) { service_.setPosition(trackId.path(), position); }
// Only the songs of the store are played: no address is opened.
void MprisPlayerAdaptor::OpenUri(const QString&) {}

} // namespace lumora
