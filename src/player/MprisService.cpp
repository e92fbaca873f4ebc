/*
 * Answers the desktop's media controls over D-Bus on behalf of one player. The bus reaches it
 * through two adaptors that it creates and parents. Commands come in to the methods here and go on
 * to the player, its current track, the media-key codes or the installed handlers. State goes out
 * through announceChanges, which compares a fresh snapshot with the last one announced and sends
 * only the differences. registerOnSessionBus has to succeed first, since it takes the snapshot
 * that later changes are measured against.
 */
#include "player/MprisService.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "player/MprisPlayerAdaptor.h"
#include "player/MprisRootAdaptor.h"
#include "player/OVPlayer.h"
#include "player/OVPlayerMacApplication.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr double Microseconds = 1000000.0;

qlonglong microseconds(double seconds)
{
    // NaN, infinities, zero and negative times all become 0, because llround has no defined result
    // for a value that does not fit. Otherwise 2.5 seconds gives 2500000.
    return std::isfinite(seconds) && seconds > 0.0 ? qlonglong(std::llround(seconds * Microseconds)) : 0;
}

} // namespace

MprisService::MprisService(OVPlayer& player, QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , player_(player)
    , connection_(std::move(connection))
{
    // ExportAdaptors offers the adaptors that are children of the registered object, so both are
    // made here with this as parent, before any registration. Qt's parent ownership also frees
    // them.
    root_ = new MprisRootAdaptor(*this, this);
    playerAdaptor_ = new MprisPlayerAdaptor(*this, this);
    for (const QString& name : {OVPlayer::stateNotificationName(), OVPlayer::loadingStartNotificationName(),
                                OVPlayer::loadingEndNotificationName()}) {
        // The callback captures this, so the observer is kept in observers_ and is let go first in
        // the destructor.
        observers_.push_back(NotificationCenter::defaultCenter().addObserver(name, nullptr, [this](const Notification&) { announceChanges(); }));
    }
    // Volume has a Qt signal of its own. Naming this as the context ends the connection when the
    // service is destroyed.
    connect(&player_, &OVPlayer::volumeChanged, this, [this] { announceChanges(); });
}

MprisService::~MprisService()
{
    observers_.clear();
    if (registered_) {
        connection_.unregisterObject(ObjectPath);
        connection_.unregisterService(serviceName_);
    }
}

bool MprisService::registerOnSessionBus()
{
    // A repeated call succeeds without claiming a second name.
    if (registered_) {
        return true;
    }
    if (!connection_.isConnected()) {
        // The flag keeps repeated attempts without a bus from filling the log; the attempts
        // themselves may go on.
        if (!toldNoBus_) {
            toldNoBus_ = true;
            LMLog(QStringLiteral("No session bus: the desktop's media controls cannot reach the player"));
        }
        return false;
    }
    // The object is offered before the name is taken, so a client that sees the name appear finds
    // the object already there.
    if (!connection_.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors)) {
        LMLog(QStringLiteral("The media controls' object cannot be offered on the session bus: %1").arg(connection_.lastError().message()));
        return false;
    }
    // Another process may hold the name (a second copy, a test running beside this one): the
    // media controls' convention then adds the process id.
    for (const QString& name : {BaseServiceName, BaseServiceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid())}) {
        if (connection_.registerService(name)) {
            serviceName_ = name;
            registered_ = true;
            // This is the baseline for announceChanges. Against an empty map, the first
            // notification would report every property as changed.
            announced_ = currentProperties();
            return true;
        }
    }
    // With both names refused the object is withdrawn again, which leaves a later call free to
    // start from the beginning.
    connection_.unregisterObject(ObjectPath);
    LMLog(QStringLiteral("The media controls' name cannot be had on the session bus: %1").arg(connection_.lastError().message()));
    return false;
}

QString MprisService::trackIdFor(quint64 serialNumber)
{
    return QStringLiteral("/org/lumoramusic/track/%1").arg(serialNumber);
}

void MprisService::raise()
{
    if (raise_) {
        raise_();
    }
}

void MprisService::quit()
{
    if (quit_) {
        quit_();
    }
}

QString MprisService::playbackStatus() const
{
    if (player_.isPlaying()) {
        return QStringLiteral("Playing");
    }
    // A current track that is neither playing nor paused counts as stopped, just as having no
    // track does.
    const OVTrackPtr& current = player_.currentTrack();
    if (current && current->paused()) {
        return QStringLiteral("Paused");
    }
    return QStringLiteral("Stopped");
}

QVariantMap MprisService::metadata() const
{
    const OVTrackPtr& track = player_.currentTrack();
    if (!track) {
        // The track id is sent even when there is no track; MPRIS reserves this path for that
        // case.
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    }
    // The actual duration wins once it is above zero; until then the track's other duration stands
    // in, so 0 and 30 give 30000000. A length may therefore be shown while canSeek still answers
    // false.
    QVariantMap data{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackIdFor(track->serialNumber())))},
        {QStringLiteral("mpris:length"), microseconds(track->actualDuration() > 0.0 ? track->actualDuration() : track->duration())},
        {QStringLiteral("xesam:title"), track->name()},
    };
    // Details that are missing are left out of the map instead of being sent empty. The artist is
    // wrapped in a list because xesam:artist is a list of strings.
    if (const OVAlbumPtr& album = track->album()) {
        if (!album->artistName().isEmpty()) {
            data.insert(QStringLiteral("xesam:artist"), QStringList{album->artistName()});
        }
        if (!album->name().isEmpty()) {
            data.insert(QStringLiteral("xesam:album"), album->name());
        }
        if (!album->largeArtworkUrl().isEmpty()) {
            data.insert(QStringLiteral("mpris:artUrl"), album->largeArtworkUrl());
        }
    }
    if (track->trackNumber() > 0) {
        data.insert(QStringLiteral("xesam:trackNumber"), track->trackNumber());
    }
    return data;
}

double MprisService::volume() const
{
    return player_.volume();
}

void MprisService::setVolume(double volume)
{
    // A non-finite value is replaced first, since NaN would pass through clamp unchanged. So 1.7
    // becomes 1.0, but infinity becomes 0.0.
    const double clamped = std::clamp(std::isfinite(volume) ? volume : 0.0, 0.0, 1.0);
    if (volumeHandler_) {
        volumeHandler_(clamped);
    } else {
        player_.setVolume(clamped);
    }
}

qlonglong MprisService::position() const
{
    const OVTrackPtr& track = player_.currentTrack();
    return track ? microseconds(track->playbackPosition()) : 0;
}

bool MprisService::canSeek() const
{
    const OVTrackPtr& track = player_.currentTrack();
    return track && track->actualDuration() > 0.0;
}

void MprisService::play()
{
    if (!player_.isPlaying()) {
        player_.play();
    }
}

void MprisService::pause()
{
    if (player_.isPlaying()) {
        player_.pause();
    }
}

void MprisService::stop()
{
    // The pointer is copied, not referenced, so the track stays alive if stopping it makes the
    // player drop it. The notification follows the stop so that observers read the new state.
    if (const OVTrackPtr track = player_.currentTrack()) {
        track->stop();
        player_.postStateChangeNotification();
    }
}

// The three keys of the keyboard, as a key release each.
void MprisService::playPause() { OVPlayerMacApplication::mediaKeyEvent(OVPlayerMacApplication::PlayPauseKey, false, false); }
void MprisService::next() { OVPlayerMacApplication::mediaKeyEvent(OVPlayerMacApplication::NextKey, false, false); }
void MprisService::previous() { OVPlayerMacApplication::mediaKeyEvent(OVPlayerMacApplication::PreviousKey, false, false); }

void MprisService::seek(qlonglong offsetMicroseconds)
{
    const OVTrackPtr track = player_.currentTrack();
    if (!track || !canSeek()) {
        return;
    }
    // The offset may be negative: from 50 seconds, -60000000 gives -10, which is raised to 0
    // below. From 190 of 200 seconds, 15000000 gives 205, which skips to the next track.
    const double target = track->playbackPosition() + double(offsetMicroseconds) / Microseconds;
    if (target >= track->actualDuration()) {
        next();
        return;
    }
    track->setPlaybackPosition(std::max(0.0, target));
    // The position is read back from the track, so clients hear where it really stands.
    emit seeked(position());
}

void MprisService::setPosition(const QString& trackId, qlonglong positionMicroseconds)
{
    const OVTrackPtr track = player_.currentTrack();
    // A client may still be showing the previous track. Comparing its id with the current one
    // keeps a late request from moving the wrong track.
    if (!track || trackId != trackIdFor(track->serialNumber()) || !canSeek()) {
        return;
    }
    const double target = double(positionMicroseconds) / Microseconds;
    // Unlike seek, a target out of range is ignored, neither limited nor turned into a skip. The
    // exact end is still accepted.
    if (target < 0.0 || target > track->actualDuration()) {
        return;
    }
    track->setPlaybackPosition(target);
    emit seeked(positionMicroseconds);
}

QVariantMap MprisService::currentProperties() const
{
    // Position is left out because it changes all the time during playback; clients learn of jumps
    // through seeked.
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("CanGoNext"), player_.canSkipForward()},
        {QStringLiteral("CanGoPrevious"), player_.canSkipBackward()},
        {QStringLiteral("CanPlay"), bool(player_.currentTrack())},
        {QStringLiteral("CanPause"), bool(player_.currentTrack())},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

void MprisService::announceChanges()
{
    if (!registered_) {
        return;
    }
    const QVariantMap now = currentProperties();
    QVariantMap changed;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        // A key not announced before yields an invalid value, which differs from any real one and
        // so counts as changed.
        if (announced_.value(it.key()) != it.value()) {
            changed.insert(it.key(), it.value());
        }
    }
    announced_ = now;
    if (changed.isEmpty()) {
        return;
    }
    // Adaptors do not send this standard signal by themselves, so it is built by hand. Its
    // arguments are the interface, the changed values and the names of invalidated properties;
    // that last list is empty because the new values are sent along.
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << PlayerInterface << changed << QStringList();
    connection_.send(signal);
}

} // namespace lumora
