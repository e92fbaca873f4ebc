/*
 * Runs a play queue around one current track, which is held apart from the list and found in it by
 * identity. play() asks the current track to start; if its preview has yet to be downloaded, the
 * track answers later through trackFinishedCaching(), which calls play() again, and
 * trackFinishedPlaying() leads on to the next track. Skips and jumps stop the old track before the
 * pointer moves. Notifications carry no data, so observers read the new state from the player
 * itself. Downloaded previews stay in the queued tracks, so play() and finished downloads also
 * trim them to the memory limit.
 */
#include "player/OVPlayer.h"

#include "player/OVAlbumiTunes.h"
#include "platform/AlertPresenter.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>

#include <algorithm>

namespace lumora {

namespace {

// The slot is separate from the one-time flag in sharedPlayer(), so the player can be destroyed or
// swapped while the setup still runs only once.
std::unique_ptr<OVPlayer>& sharedSlot()
{
    static std::unique_ptr<OVPlayer> slot;
    return slot;
}

} // namespace

OVPlayer::OVPlayer() = default;

OVPlayer::~OVPlayer()
{
    if (currentTrack_) {
        currentTrack_->stop();
    }
    for (const OVTrackPtr& track : queue_) {
        // The delegate is a raw pointer and a track can outlive the player through other owners,
        // so it must not keep this address. A track that names another delegate by now is left
        // alone.
        if (track->delegate() == this) {
            track->setDelegate(nullptr);
        }
    }
}

OVPlayer& OVPlayer::sharedPlayer()
{
    // Made once, under the function-local static's own lock. It goes before the application
    // does: its tracks' sounds need the event loop's objects to stop.
    static const bool made = [] {
        sharedSlot() = std::make_unique<OVPlayer>();
        qAddPostRoutine([] { sharedSlot().reset(); });
        return true;
    }();
    Q_UNUSED(made);
    // Once the post routine has emptied the slot, a late call gets a new, empty player instead of
    // dereferencing null.
    if (!sharedSlot()) {
        sharedSlot() = std::make_unique<OVPlayer>();
    }
    return *sharedSlot();
}

void OVPlayer::resetSharedPlayerForTesting()
{
    // Registers the post routine first if nothing has used the player yet, so the replacement is
    // also destroyed with the application. References to the old player end here.
    sharedPlayer();
    sharedSlot() = std::make_unique<OVPlayer>();
}

void OVPlayer::searchAlbums(const ENArtistPtr& artist, const QString& countryCode, int count, OVAlbum::AlbumsSuccess success,
                            OVAlbum::AlbumsFailure failure)
{
    OVAlbumiTunes::searchAlbums(artist, countryCode, count, std::move(success), std::move(failure));
}

void OVPlayer::playPopularTracks(const ENArtistList& artists, const QString& countryCode, int count, bool queue)
{
    OVAlbumiTunes::playPopularTracks(artists, countryCode, count, queue);
}

// --- Notifications ----------------------------------------------------------------------------

void OVPlayer::postStateChangeNotification()
{
    NotificationCenter::defaultCenter().postNotification(stateNotificationName(), nullptr);
}

void OVPlayer::postLoadingStartedNotification()
{
    NotificationCenter::defaultCenter().postNotification(loadingStartNotificationName(), nullptr);
}

void OVPlayer::postLoadingEndedNotification()
{
    NotificationCenter::defaultCenter().postNotification(loadingEndNotificationName(), nullptr);
}

// --- Look-ups ---------------------------------------------------------------------------------

qsizetype OVPlayer::indexOf(const OVTrack* track) const
{
    // Compares addresses, not names: another object for the same song is not found.
    for (qsizetype i = 0; i < queue_.size(); ++i) {
        if (queue_.at(i).get() == track) {
            return i;
        }
    }
    return -1;
}

OVTrackPtr OVPlayer::nextTrack() const
{
    if (!currentTrack_) {
        return nullptr;
    }
    // A current track outside the queue gives -1 + 1 = 0, which the test i > 0 turns into null
    // rather than the first track. The last of three gives 3, which is not below the size, so null
    // as well.
    const qsizetype i = indexOf(currentTrack_.get()) + 1;
    return i > 0 && i < queue_.size() ? queue_.at(i) : nullptr;
}

OVTrackPtr OVPlayer::previousTrack() const
{
    if (!currentTrack_) {
        return nullptr;
    }
    const qsizetype i = indexOf(currentTrack_.get());
    // Both 0 (already first) and -1 (not queued) mean there is no previous track.
    return i > 0 ? queue_.at(i - 1) : nullptr;
}

// Stops the track but leaves currentTrack_ set; the callers choose what replaces it.
void OVPlayer::clearCurrentTrack()
{
    if (currentTrack_) {
        currentTrack_->stop();
    }
}

// --- Transport --------------------------------------------------------------------------------

void OVPlayer::play()
{
    if (currentTrack_) {
        if (currentTrack_->paused()) {
            currentTrack_->setPaused(false);
        } else if (!currentTrack_->isPlaying()) {
            // A track without its preview starts downloading it and plays once it arrived.
            // One that plays already is left alone: starting it again would start it over.
            const OVTrackPtr track = currentTrack_;
            // The local pointer keeps the track alive through this call, which can notify
            // observers that change the current track.
            track->play();
            // A store track starts its sound with the volume it remembers, 0.0 if it was never
            // given one, so the player's volume is handed over after each start.
            track->setVolume(volume_);
            // The following preview is fetched ahead, so that a skip or the end of this track can
            // go on without waiting.
            if (const OVTrackPtr next = nextTrack()) {
                next->cache();
            }
            releaseDistantPreviews();
        }
    }
    postStateChangeNotification();
}

void OVPlayer::pause()
{
    if (currentTrack_) {
        currentTrack_->setPaused(true);
    }
    postStateChangeNotification();
}

void OVPlayer::skipForward()
{
    // At the end of the queue the current track stays in place. After the last track has finished,
    // this only announces the stop, and a later play() starts that track again.
    const OVTrackPtr next = nextTrack();
    if (!next) {
        postStateChangeNotification();
        return;
    }
    // Stopping a store track also clears its paused flag. Otherwise coming back to it would take
    // the resume branch of play(), with no sound left to resume.
    clearCurrentTrack();
    currentTrack_ = next;
    play();
}

void OVPlayer::skipBackward()
{
    const OVTrackPtr previous = previousTrack();
    if (!previous) {
        postStateChangeNotification();
        return;
    }
    clearCurrentTrack();
    currentTrack_ = previous;
    play();
}

bool OVPlayer::canSkipForward() const
{
    return currentTrack_ && indexOf(currentTrack_.get()) + 1 < queue_.size();
}

bool OVPlayer::canSkipBackward() const
{
    return currentTrack_ && indexOf(currentTrack_.get()) != 0;
}

bool OVPlayer::isPlaying() const
{
    return currentTrack_ && currentTrack_->isPlaying();
}

// The value is stored as given, without clamping, and play() passes it to tracks that start later.
void OVPlayer::setVolume(double volume)
{
    volume_ = volume;
    if (currentTrack_) {
        currentTrack_->setVolume(volume);
    }
    emit volumeChanged(volume);
}

// --- Queue ------------------------------------------------------------------------------------

void OVPlayer::queueTrack(const OVTrackPtr& track, bool atFront, bool playNow)
{
    queueTracks(OVTrackList{track}, atFront, playNow);
}

void OVPlayer::queueTracks(const OVTrackList& tracks, bool atFront, bool playNow)
{
    // A track is held once: the same object listed twice is queued at its first place.
    OVTrackList block;
    // Null entries and repeats are skipped, and a track already queued is taken out of its old
    // place. With A, B, C queued, adding C, A, C builds the block C, A and leaves B: the result is
    // C, A, B at the front or B, C, A at the end. The current track may move this way without
    // being interrupted, since currentTrack_ is a pointer and not an index.
    for (const OVTrackPtr& track : tracks) {
        if (!track || std::any_of(block.cbegin(), block.cend(), [&](const OVTrackPtr& each) { return each == track; })) {
            continue;
        }
        block.append(track);
        track->setDelegate(this);
        const qsizetype queued = indexOf(track.get());
        if (queued >= 0) {
            queue_.removeAt(queued);
        }
    }
    if (atFront) {
        queue_ = block + queue_;
    } else {
        queue_ += block;
    }
    if (playNow) {
        clearCurrentTrack();
        if (block.isEmpty()) {
            return;
        }
        currentTrack_ = block.first();
        play();
        return;
    }
    // An idle player takes the first new track as current without starting it, so that play() has
    // something to act on.
    if (!block.isEmpty() && !currentTrack_) {
        currentTrack_ = block.first();
    }
    postStateChangeNotification();
}

void OVPlayer::moveQueueToPosition(qsizetype index)
{
    if (index < 0 || index >= queue_.size()) {
        return;
    }
    // Choosing the position of the current track starts it over, because it is stopped before
    // play() looks at it.
    clearCurrentTrack();
    currentTrack_ = queue_.at(index);
    play();
}

void OVPlayer::removeFromQueue(qsizetype index)
{
    if (index < 0 || index >= queue_.size()) {
        return;
    }
    // This copy keeps the track alive after the queue has let go of it.
    const OVTrackPtr track = queue_.at(index);
    if (track == currentTrack_) {
        clearCurrentTrack();
        // The successor is chosen while the indexes still include the removed track, the next one
        // before the previous one. With B current in A, B, C, removing index 1 makes C current;
        // with C current, removing index 2 makes B current. The successor is not started.
        if (index + 1 < queue_.size()) {
            currentTrack_ = queue_.at(index + 1);
        } else if (index > 0) {
            currentTrack_ = queue_.at(index - 1);
        } else {
            currentTrack_ = nullptr;
        }
    }
    queue_.removeAt(index);
    leaveQueue(track);
    postStateChangeNotification();
}

void OVPlayer::clearQueue()
{
    clearCurrentTrack();
    currentTrack_ = nullptr;
    // The queue is already empty while the tracks are detached, and the local list keeps them
    // alive until the observers have been told.
    const OVTrackList removed = std::exchange(queue_, OVTrackList());
    for (const OVTrackPtr& track : removed) {
        leaveQueue(track);
    }
    postStateChangeNotification();
}

void OVPlayer::leaveQueue(const OVTrackPtr& track)
{
    // A track that lives on in a page's list no longer reports to the player.
    if (track->delegate() == this) {
        track->setDelegate(nullptr);
    }
}

OVTrackList OVPlayer::getQueuedTracksByArtist(const QString& artistName) const
{
    OVTrackList found;
    for (const OVTrackPtr& track : queue_) {
        const QString name = track->album() ? track->album()->artistName() : QString();
        // A track without an album has a null artist name and never matches, not even a null
        // search name.
        if (!name.isNull() && !artistName.isNull() && name.compare(artistName, Qt::CaseInsensitive) == 0) {
            found.append(track);
        }
    }
    return found;
}

bool OVPlayer::isInQueue(const OVTrackPtr& track) const
{
    if (!track) {
        return false;
    }
    const QString artist = track->album() ? track->album()->artistName() : QString();
    // Matches by text, unlike indexOf(), so a new object for a queued song counts as queued. A
    // missing artist compares equal to an empty one, so two tracks without albums match on their
    // names alone.
    return std::any_of(queue_.cbegin(), queue_.cend(), [&](const OVTrackPtr& each) {
        const QString eachArtist = each->album() ? each->album()->artistName() : QString();
        return each->name().compare(track->name(), Qt::CaseInsensitive) == 0 && eachArtist.compare(artist, Qt::CaseInsensitive) == 0;
    });
}

void OVPlayer::clearCache()
{
    for (const OVTrackPtr& track : queue_) {
        // The current track keeps its bytes, so it can be started again without another download.
        if (track != currentTrack_) {
            track->clearCache();
        }
    }
}

void OVPlayer::spotifyAuthenticate(const QString&, const QString&) {}

void OVPlayer::spotifyDisconnect()
{
    clearQueue();
    queue_.clear();
}

void OVPlayer::setPreviewMemoryLimit(qsizetype bytes)
{
    previewMemoryLimit_ = bytes;
    releaseDistantPreviews();
}

// Brings the sum of held previews down to the limit, dropping no more tracks than needed in its
// order. With five previews of 20 MB, a limit of 64 MB and index 1 current, indexes 4, 3 and 0 are
// candidates in that order: dropping 4 leaves 80, dropping 3 leaves 60, and 0 is kept. The sum can
// stay above the limit when the current and next previews alone exceed it.
void OVPlayer::releaseDistantPreviews()
{
    qsizetype held = 0;
    for (const OVTrackPtr& track : queue_) {
        held += track->cachedDataSize();
    }
    if (held <= previewMemoryLimit_) {
        return;
    }
    // The farthest from the current track go first; the current and the next one stay.
    const qsizetype current = currentTrack_ ? indexOf(currentTrack_.get()) : -1;
    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < queue_.size(); ++i) {
        if (current < 0 || (i != current && i != current + 1)) {
            candidates.append(i);
        }
    }
    // Equal distances keep queue order, so the earlier track goes first. Without a queued current
    // track, current is -1 and the distance is i + 1, so the end of the queue goes first.
    std::stable_sort(candidates.begin(), candidates.end(), [current](qsizetype a, qsizetype b) {
        return std::abs(a - current) > std::abs(b - current);
    });
    for (const qsizetype i : candidates) {
        const qsizetype size = queue_.at(i)->cachedDataSize();
        if (size <= 0) {
            continue;
        }
        queue_.at(i)->clearCache();
        held -= size;
        if (held <= previewMemoryLimit_) {
            return;
        }
    }
}

// --- Track delegate ---------------------------------------------------------------------------

QString OVPlayer::failedTrackMessage()
{
    return QStringLiteral("Failed to load the track.\r\n\r\nThis might be because iTunes music is limited in your country.\r\n\r\n"
                          "Please let us know by emailing ")
        + BuildSettings::value(settings::SupportEmail);
}

void OVPlayer::trackBeganCaching(OVTrack* track)
{
    // The next track's download ahead of time stays silent; only a wait for the current track
    // shows as loading.
    if (track == currentTrack_.get()) {
        postLoadingStartedNotification();
    }
}

void OVPlayer::trackFinishedCaching(OVTrack* track)
{
    // A track that lost its turn while downloading keeps its bytes but does not start. For the
    // current one, play() now finds the data and starts the sound.
    if (track == currentTrack_.get()) {
        postLoadingEndedNotification();
        play();
        postStateChangeNotification();
    }
    // Downloads made ahead of time add to the held bytes too, so the limit is checked whichever
    // track finished.
    releaseDistantPreviews();
}

void OVPlayer::trackFailedCaching(OVTrack* track)
{
    // A failed download ahead of time raises no alert. If the track becomes current later, play()
    // tries again and any new failure is reported then.
    if (track != currentTrack_.get()) {
        return;
    }
    postLoadingEndedNotification();
    // Shown through the presenter, which queues it: nothing here waits for the listener.
    AlertPresenter::shared().present(Alert{failedTrackMessage(), QString(), {}, {}});
}

void OVPlayer::trackFinishedPlaying(OVTrack* track)
{
    if (track == currentTrack_.get()) {
        skipForward();
    } else {
        postStateChangeNotification();
    }
}

} // namespace lumora
