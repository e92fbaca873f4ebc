/*
 * Exercises an OVPlayer through its public calls and checks three things after each step: the
 * queue and current track, the calls recorded by the fake tracks, and the notifications posted. A
 * typical test builds a queue with fill(), makes one call on the player and compares the results
 * with literal values or a table of cases. Some tests also play the part of a track and call the
 * player's delegate methods directly, so loading, failure and the end of a track happen exactly
 * when the test says. The notification record accumulates, so it must be cleared between steps
 * that are judged separately.
 */
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "player/OVPlayer.h"
#include "support/RecordingAlertPresenter.h"

#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using test::FakeTrack;
using test::fakeTrack;

// Each test gets a new fixture, and with it a separate player, track list and notification record.
// The player here is a member, not the shared one.
class Player : public test::PlayerFixture {
protected:
    // A queue of named tracks, the one at `current` current (-1: none).
    void fill(const QStringList& trackNames, int current = -1)
    {
        // Names are appended to what `tracks` already holds, so a test that fills again must clear
        // `tracks` first. Otherwise `current` would index into the old tracks and the old ones
        // would be queued again.
        for (const QString& name : trackNames) {
            tracks.push_back(fakeTrack(name));
        }
        OVTrackList list(tracks.begin(), tracks.end());
        player.queueTracks(list, false, false);
        // Queuing into a player with no current track makes the first queued track current, so the
        // wanted one is set explicitly afterwards, and null is needed to get a queue with none.
        player.setCurrentTrack(current >= 0 ? OVTrackPtr(tracks.at(std::size_t(current))) : nullptr);
        // Queuing and choosing the current track may post; dropping those leaves only what the
        // test itself causes.
        posted.clear();
    }

    QStringList queueNames() const
    {
        QStringList out;
        for (const OVTrackPtr& track : player.queue()) {
            out.append(track->name());
        }
        return out;
    }
    // A dash stands for no current track, so a comparison with a name fails cleanly instead of
    // dereferencing null.
    QString currentName() const { return player.currentTrack() ? player.currentTrack()->name() : QStringLiteral("-"); }

    OVPlayer player;
    // The test's own references keep removed tracks alive, so their calls and delegate can still
    // be examined after the player has let go of them.
    std::vector<std::shared_ptr<FakeTrack>> tracks;
    test::PlayerNotifications posted;
    test::RecordingAlertPresenter alerts;
};

// Each row starts from the queue a b c. For example {1, 1} makes b current and removes it, which
// leaves "a c" with c current.
TEST_F(Player, RemovingFromTheQueue)
{
    const struct {
        int current;
        int index;
        const char* queue;
        const char* nowCurrent;
        bool posted;
    } cases[] = {
        {2, 2, "a b", "b", true},        // the current last of several: the previous one
        {1, 1, "a c", "c", true},        // in the middle: the next one
        {0, 0, "b c", "b", true},
        {2, 0, "b c", "c", true},        // before the current: it stays
        {0, 2, "a b", "a", true},
        {0, 3, "a b c", "a", false},     // out of range: nothing at all
        {0, -1, "a b c", "a", false},
    };
    for (const auto& c : cases) {
        // New tracks for each row also mean empty call records, so a stop recorded in one row
        // cannot satisfy the check in the next.
        tracks.clear();
        player.clearQueue();
        fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, c.current);
        // Taken before the removal, because afterwards the player may have another current track.
        const std::shared_ptr<FakeTrack> wasCurrent = tracks.at(std::size_t(c.current));
        player.removeFromQueue(c.index);
        EXPECT_EQ(queueNames().join(QLatin1Char(' ')), QLatin1String(c.queue)) << c.current << " " << c.index;
        EXPECT_EQ(currentName(), QLatin1String(c.nowCurrent)) << c.current << " " << c.index;
        // A valid removal posts exactly one state notification, even when the current track stays
        // the same; an index outside 0 to 2 posts none.
        EXPECT_EQ(posted.shortNames(), c.posted ? QStringList{QStringLiteral("state")} : QStringList()) << c.current << " " << c.index;
        // The new current track is not played; a removed current one is stopped.
        EXPECT_FALSE(player.isPlaying());
        EXPECT_EQ(wasCurrent->calls.contains(QStringLiteral("stop")), c.current == c.index);
    }

    // The only track: nothing is current afterwards.
    player.clearQueue();
    tracks.clear();
    fill({QStringLiteral("only")}, 0);
    player.removeFromQueue(0);
    EXPECT_TRUE(player.queue().isEmpty());
    EXPECT_FALSE(player.currentTrack());
    // The removed track outlives its place in the queue, so the player must take itself off as
    // delegate or the track would go on reporting to it.
    EXPECT_EQ(tracks.front()->delegate(), nullptr);
}

// The player is playing before each skip and must still be playing after it, also when there is
// nowhere to go. From b forward, c becomes current: it is last, so only skipping back remains
// possible.
TEST_F(Player, SkippingAlongTheQueue)
{
    const struct {
        int current;
        bool forward;
        const char* nowCurrent;
        bool canForward;
        bool canBack;
    } cases[] = {
        {0, true, "b", true, true},
        {1, true, "c", false, true},
        {2, true, "c", false, true},  // at the end: stays, only the notification
        {1, false, "a", true, false},
        {0, false, "a", true, false}, // at the start: stays
    };
    for (const auto& c : cases) {
        player.clearQueue();
        tracks.clear();
        fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, c.current);
        player.play();
        // Drops what play() posted, so the single state expected below belongs to the skip alone.
        posted.clear();
        if (c.forward) {
            player.skipForward();
        } else {
            player.skipBackward();
        }
        EXPECT_EQ(currentName(), QLatin1String(c.nowCurrent)) << c.current << c.forward;
        EXPECT_TRUE(player.isPlaying()) << c.current << c.forward;
        EXPECT_EQ(player.canSkipForward(), c.canForward);
        EXPECT_EQ(player.canSkipBackward(), c.canBack);
        EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("state")});
    }
    player.clearQueue();
    EXPECT_FALSE(player.canSkipForward());
    EXPECT_FALSE(player.canSkipBackward());
}

TEST_F(Player, PlayingAndPausing)
{
    // With nothing queued, play only tells.
    player.play();
    EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("state")});

    fill({QStringLiteral("a"), QStringLiteral("b")}, 0);
    // Set before the track has started, to show that the player's volume reaches the track it
    // plays and is not lost.
    player.setVolume(0.4);
    player.play();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_DOUBLE_EQ(tracks[0]->volume(), 0.4);
    // The next track is fetched ahead.
    EXPECT_EQ(tracks[1]->calls, QStringList{QStringLiteral("cache")});

    // Play on the playing track does not start it over.
    player.play();
    EXPECT_EQ(tracks[0]->calls.count(QStringLiteral("play")), 1);

    player.pause();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(tracks[0]->paused());
    player.play();
    EXPECT_TRUE(player.isPlaying());
    // Still one play call: the player resumes by lifting the pause, since a second play() would
    // start the track again.
    EXPECT_EQ(tracks[0]->calls.count(QStringLiteral("play")), 1);
    // The four come from play, play again, pause and resume. Repeating play changes nothing on the
    // track but still posts, while setting the volume posts nothing.
    EXPECT_EQ(posted.shortNames(), (QStringList{QStringLiteral("state"), QStringLiteral("state"), QStringLiteral("state"), QStringLiteral("state")}));

    player.setVolume(0.7);
    EXPECT_DOUBLE_EQ(tracks[0]->volume(), 0.7);
}

// Follows one queue through several insertions, so each step depends on the order left by the one
// before.
TEST_F(Player, QueuingTracks)
{
    fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_FALSE(player.currentTrack());
    // A queued track moves into the new block; one listed twice is queued once.
    const auto d = fakeTrack(QStringLiteral("d"));
    // From a b c, the block d a d loses its second d, and a leaves the front to follow d, which
    // gives b c d a.
    player.queueTracks({d, tracks[0], d}, false, false);
    EXPECT_EQ(queueNames().join(QLatin1Char(' ')), QStringLiteral("b c d a"));
    // Nothing was current: the block's first track is, without sound.
    EXPECT_EQ(player.currentTrack(), d);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(d->delegate(), &player);
    EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("state")});

    posted.clear();
    const auto e = fakeTrack(QStringLiteral("e"));
    // With both flags set the track goes to the front and replaces d as current, so d has to be
    // stopped before e sounds.
    player.queueTrack(e, true, true);
    EXPECT_EQ(queueNames().join(QLatin1Char(' ')), QStringLiteral("e b c d a"));
    EXPECT_EQ(player.currentTrack(), e);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(d->calls.contains(QStringLiteral("stop")));
    EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("state")});

    // An empty list with play-now stops the current track and says nothing.
    posted.clear();
    player.queueTracks({}, false, true);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentTrack(), e);
    EXPECT_TRUE(posted.names.isEmpty());
    // Without play-now an empty list still tells.
    player.queueTracks({}, false, false);
    EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("state")});
}

// Unlike setting the current track, moving to a position also starts playback.
TEST_F(Player, MovingToAPositionAndClearing)
{
    fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0);
    player.moveQueueToPosition(2);
    EXPECT_EQ(currentName(), QStringLiteral("c"));
    EXPECT_TRUE(player.isPlaying());
    posted.clear();
    // The queue has three tracks, so 3 is the first position past the end. Both bad positions
    // leave the current track alone and post nothing.
    player.moveQueueToPosition(3);
    player.moveQueueToPosition(-1);
    EXPECT_EQ(currentName(), QStringLiteral("c"));
    EXPECT_TRUE(posted.names.isEmpty());

    player.clearQueue();
    EXPECT_TRUE(player.queue().isEmpty());
    EXPECT_FALSE(player.currentTrack());
    EXPECT_TRUE(tracks[2]->calls.contains(QStringLiteral("stop")));
    EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("state")});
}

// Artist and title are compared without regard to case, and matches come back in queue order.
TEST_F(Player, FindingQueuedTracks)
{
    player.queueTracks({fakeTrack(QStringLiteral("One"), QStringLiteral("The Band")), fakeTrack(QStringLiteral("Two"), QStringLiteral("Other")),
                        fakeTrack(QStringLiteral("Three"), QStringLiteral("the band"))},
                       false, false);
    QStringList found;
    for (const OVTrackPtr& track : player.getQueuedTracksByArtist(QStringLiteral("THE BAND"))) {
        found.append(track->name());
    }
    EXPECT_EQ(found, (QStringList{QStringLiteral("One"), QStringLiteral("Three")}));
    // The argument is a new object, so a match rests on title and artist together and not on
    // identity. "One" by "Other" fails although each of the two words occurs somewhere in the
    // queue.
    EXPECT_TRUE(player.isInQueue(fakeTrack(QStringLiteral("one"), QStringLiteral("The band"))));
    EXPECT_FALSE(player.isInQueue(fakeTrack(QStringLiteral("One"), QStringLiteral("Other"))));
}

// Both tracks start without a preview, so play() returns false and the player has to wait for the
// delegate call before there is sound.
TEST_F(Player, TheCurrentTracksDownloadDecidesWhatHappens)
{
    const auto loading = fakeTrack(QStringLiteral("a"), QStringLiteral("Artist"), false);
    const auto ahead = fakeTrack(QStringLiteral("b"), QStringLiteral("Artist"), false);
    player.queueTracks({loading, ahead}, false, true);
    // The track reports that it began caching from inside its play(), which is why the loading
    // start comes before the state change.
    EXPECT_EQ(posted.shortNames(), (QStringList{QStringLiteral("start"), QStringLiteral("state")}));
    EXPECT_FALSE(player.isPlaying());

    posted.clear();
    loading->arrive();
    // The end of loading is posted first and the state changes follow; by then the track has been
    // played again, this time with its preview.
    EXPECT_EQ(posted.shortNames(), (QStringList{QStringLiteral("end"), QStringLiteral("state"), QStringLiteral("state")}));
    EXPECT_TRUE(player.isPlaying());

    // A track fetched ahead reports quietly.
    posted.clear();
    ahead->arrive();
    player.trackBeganCaching(ahead.get());
    player.trackFailedCaching(ahead.get());
    EXPECT_TRUE(posted.names.isEmpty());
    EXPECT_TRUE(alerts.alerts.empty());

    // The current one's failure ends the loading and tells the listener whom to write to.
    BuildSettings::setOverride(settings::SupportEmail, QStringLiteral("help@example.test"));
    // The address is put in place before the failure is reported, because the message must contain
    // it.
    player.trackFailedCaching(loading.get());
    EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("end")});
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts.front().messageText,
              QStringLiteral("Failed to load the track.\r\n\r\nThis might be because iTunes music is limited in your country.\r\n\r\n"
                             "Please let us know by emailing help@example.test"));
    // A failed track is not skipped or removed; it stays current.
    EXPECT_EQ(player.currentTrack(), loading);
}

// The fake never finishes by itself, so the test makes the delegate call that a track would make
// at its end.
TEST_F(Player, TheEndOfATrackPlaysTheNext)
{
    fill({QStringLiteral("a"), QStringLiteral("b")}, 0);
    player.play();
    posted.clear();
    player.trackFinishedPlaying(tracks[0].get());
    EXPECT_EQ(currentName(), QStringLiteral("b"));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("state")});

    // At the end of the queue the finished track stays current, silent.
    tracks[1]->sounding = false;
    posted.clear();
    player.trackFinishedPlaying(tracks[1].get());
    EXPECT_EQ(currentName(), QStringLiteral("b"));
    EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("state")});
    posted.clear();
    // A report from a track that is no longer current still posts one state change.
    player.trackFinishedPlaying(tracks[0].get());
    EXPECT_EQ(posted.shortNames(), QStringList{QStringLiteral("state")});
}

TEST_F(Player, PreviewsFarFromTheCurrentTrackAreReleased)
{
    QStringList names;
    for (int i = 0; i < 8; ++i) {
        names.append(QString::number(i));
    }
    fill(names, 3);
    // Sizes are given only after the queue is built, so the limit set below is the first thing to
    // meet the full 80 bytes.
    for (const auto& track : tracks) {
        track->bytes = 10;
    }
    player.setPreviewMemoryLimit(45);
    // 80 bytes held, 45 allowed: the farthest go first (7, then 0 and 6, then 1), never the
    // current one (3) or the next (4).
    QStringList released;
    for (const auto& track : tracks) {
        if (track->calls.contains(QStringLiteral("clearCache"))) {
            released.append(track->name());
        }
    }
    // Four releases bring 80 bytes down to 40, the first total within 45. Tracks 1 and 5 are
    // equally far from 3, and the earlier one goes. The list is in queue order because the loop
    // walks `tracks`, so it does not show the order of release.
    EXPECT_EQ(released, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("7")}));
    EXPECT_EQ(tracks[3]->bytes + tracks[4]->bytes, 20);
}

// Authenticating leaves the queue as it is, while disconnecting empties it although there was
// never a connection.
TEST_F(Player, TheStoreOperationsThatThisBuildLacks)
{
    EXPECT_FALSE(OVPlayer::canSpotify());
    EXPECT_FALSE(OVPlayer::isSpotifyConnected());
    EXPECT_TRUE(OVPlayer::friends().isEmpty());
    fill({QStringLiteral("a")}, 0);
    player.spotifyAuthenticate(QStringLiteral("u"), QStringLiteral("p"));
    EXPECT_EQ(player.queue().size(), 1);
    player.spotifyDisconnect();
    EXPECT_TRUE(player.queue().isEmpty());
}

} // namespace
} // namespace lumora
