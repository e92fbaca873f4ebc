#include "player/OVTrackiTunes.h"
#include "player/OVTrackDelegate.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"

#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumora {
namespace {

using test::FakeSound;
using test::LoopbackHttpPeer;
using Reply = LoopbackHttpPeer::Reply;

// What a track told its delegate, in order.
class DelegateLog : public OVTrackDelegate {
public:
    void trackBeganCaching(OVTrack*) override { events.append(QStringLiteral("began")); }
    void trackFinishedCaching(OVTrack*) override { events.append(QStringLiteral("finished")); }
    void trackFailedCaching(OVTrack*) override { events.append(QStringLiteral("failed")); }
    void trackFinishedPlaying(OVTrack*) override { events.append(QStringLiteral("played")); }
    QStringList events;
};

class PreviewPlayback : public test::PlayerFixture {
protected:
    std::shared_ptr<OVTrackiTunes> makeTrack(const QString& path = QStringLiteral("/preview.m4a"))
    {
        auto track = std::make_shared<OVTrackiTunes>(
            QJsonObject{{QStringLiteral("trackName"), QStringLiteral("Song")}, {QStringLiteral("previewUrl"), peer.url(path)}}, nullptr);
        track->setDelegate(&log);
        track_ = track;
        return track;
    }

    // A track whose preview is in memory.
    std::shared_ptr<OVTrackiTunes> cachedTrack()
    {
        peer.route("/preview.m4a", Reply::ok("sound", "audio/x-m4a"));
        auto track = makeTrack();
        track->cache();
        EXPECT_TRUE(test::waitUntil([&] { return !track->isCaching(); }));
        log.events.clear();
        return track;
    }

    // Moves the clock and the playing sound on together.
    void run(double seconds)
    {
        clock.advance(seconds, [&](double dt) {
            // Only the latest sound can still be held by the track.
            const auto track = track_.lock();
            if (sounds.latest && track && track->player() == sounds.latest) {
                sounds.latest->run(dt);
            }
        });
    }

    LoopbackHttpPeer peer;
    std::weak_ptr<OVTrackiTunes> track_;
    DelegateLog log;
    test::ManualClock clock;
    test::FakeSoundFactory sounds;
};

TEST_F(PreviewPlayback, TheFirstDownloadUsesTheDefaultAgentAndOneRetryTheStoresOwn)
{
    peer.route("/preview.m4a", Reply::withStatus(403));
    auto track = makeTrack();
    track->cache();
    EXPECT_TRUE(track->isCaching());
    EXPECT_TRUE(track->isLoading());
    ASSERT_TRUE(test::waitUntil([&] { return !track->isCaching(); }));
    ASSERT_EQ(peer.requestCount(), 2);
    EXPECT_NE(peer.requests().at(0).header("User-Agent"), OVTrackiTunes::ITunesUserAgent);
    EXPECT_EQ(peer.requests().at(1).header("User-Agent"), QByteArray("iTunes/9.0.3 (Macintosh; U; Intel Mac OS X 10_6_2; en-us)"));
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("began"), QStringLiteral("failed")}));
    EXPECT_TRUE(track->data().isEmpty());

    // The retry may succeed; a later cache downloads again, once more with one retry.
    int served = 0;
    peer.setResponder([&](const http::HttpRequest&) { return ++served == 1 ? Reply::close() : Reply::ok("preview bytes", "audio/x-m4a"); });
    log.events.clear();
    track->cache();
    ASSERT_TRUE(test::waitUntil([&] { return !track->isCaching(); }));
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("began"), QStringLiteral("finished")}));
    EXPECT_EQ(track->data(), QByteArray("preview bytes"));
    EXPECT_EQ(track->cachedDataSize(), 13);

    // With the data in memory, cache does nothing.
    log.events.clear();
    track->cache();
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(peer.requestCount(), 4);
}

TEST_F(PreviewPlayback, CachingWhileADownloadRunsStartsNoSecondOne)
{
    peer.route("/preview.m4a", Reply::held(Reply::ok("sound", "audio/x-m4a")));
    auto track = makeTrack();
    track->cache();
    ASSERT_TRUE(peer.waitForRequests(1));
    track->cache();
    EXPECT_FALSE(track->play());
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("began"), QStringLiteral("began"), QStringLiteral("began")}));
    peer.releaseAll();
    ASSERT_TRUE(test::waitUntil([&] { return !track->isCaching(); }));
    EXPECT_EQ(peer.requestCount(), 1);
    EXPECT_EQ(log.events.last(), QStringLiteral("finished"));
}

TEST_F(PreviewPlayback, ATrackDroppedDuringItsDownloadReportsNothing)
{
    peer.route("/preview.m4a", Reply::held(Reply::ok("sound", "audio/x-m4a")));
    auto track = makeTrack();
    track->cache();
    ASSERT_TRUE(peer.waitForRequests(1));
    track.reset();
    peer.releaseAll();
    test::spin(100);
    EXPECT_EQ(log.events, QStringList{QStringLiteral("began")});
}

TEST_F(PreviewPlayback, MissingOrForeignPreviewAddressesFail)
{
    for (const QString& address : {QString(), QStringLiteral("file:///etc/passwd")}) {
        log.events.clear();
        OVTrackiTunes track(QJsonObject{{QStringLiteral("previewUrl"), address}}, nullptr);
        track.setDelegate(&log);
        track.cache();
        ASSERT_TRUE(test::waitUntil([&] { return !track.isCaching(); }));
        EXPECT_EQ(log.events, (QStringList{QStringLiteral("began"), QStringLiteral("failed")}));
    }
    EXPECT_EQ(peer.requestCount(), 0);
}

TEST_F(PreviewPlayback, ThePreviewFadesOutOverItsLastSecond)
{
    auto track = cachedTrack();
    track->setVolume(1.0);
    ASSERT_TRUE(track->play());
    FakeSound* sound = sounds.latest;
    ASSERT_TRUE(sound);
    EXPECT_FLOAT_EQ(sound->volume(), 1.0f);

    // The first check comes half a second after the start; put 29.05 s played there.
    run(0.25);
    track->setPlaybackPosition(28.8);
    // Checked every tenth of a second once less than a second is left; each lowers the volume
    // by the fraction of a second left, on top of the last reduction.
    const struct {
        double after;
        double volume;
    } steps[] = {
        {0.2, 1.0},                      // 28.95 played
        {0.05, 0.95},                    // 29.05: 0.95 left
        {0.1, 0.95 * 0.85},              // 29.15: 0.8075
        {0.1, 0.95 * 0.85 * 0.75},       // 29.25
        {0.05, 0.95 * 0.85 * 0.75},      // no tick between
    };
    for (const auto& step : steps) {
        run(step.after);
        EXPECT_NEAR(sound->volume(), step.volume, 1e-4) << track->playbackPosition();
    }
    // The end of the sound ends the chain and tells the player.
    run(1.0);
    EXPECT_EQ(log.events, QStringList{QStringLiteral("played")});
    EXPECT_FALSE(track->player());
    EXPECT_FALSE(track->isPlaying());
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST_F(PreviewPlayback, SeekingAndVolumeDuringTheFade)
{
    auto track = cachedTrack();
    track->setVolume(0.5);
    ASSERT_TRUE(track->play());
    FakeSound* sound = sounds.latest;
    // Seeking into the last second: the fade begins at the next half-second tick.
    run(0.25);
    track->setPlaybackPosition(29.3);
    run(0.2);
    EXPECT_FLOAT_EQ(sound->volume(), 0.5f);
    run(0.05); // tick at 0.5 s: 29.55 played, 0.45 left
    EXPECT_NEAR(sound->volume(), 0.5 * 0.45, 1e-4);
    // Seeking back out stops further reductions without restoring; a volume change restores.
    track->setPlaybackPosition(10.0);
    run(0.3);
    EXPECT_NEAR(sound->volume(), 0.5 * 0.45, 1e-4);
    track->setVolume(0.8);
    EXPECT_FLOAT_EQ(sound->volume(), 0.8f);
    EXPECT_NEAR(track->playbackPosition(), 10.3, 1e-6);
    EXPECT_DOUBLE_EQ(track->actualDuration(), 30.0);
    EXPECT_EQ(track->actualDurationFormatted(), QStringLiteral("0:30"));
}

TEST_F(PreviewPlayback, PausingEndsTheFadeChainUntilTheNextPlay)
{
    auto track = cachedTrack();
    track->setVolume(1.0);
    ASSERT_TRUE(track->play());
    FakeSound* sound = sounds.latest;
    run(0.3);
    track->setPaused(true);
    EXPECT_FALSE(sound->playing);
    EXPECT_FALSE(track->isPlaying());
    run(0.5); // the tick finds it paused: no more ticks
    EXPECT_EQ(clock.activeTimers(), 0);
    track->setPaused(false);
    EXPECT_TRUE(sound->playing);
    track->setPlaybackPosition(29.5);
    run(0.4);
    EXPECT_FLOAT_EQ(sound->volume(), 1.0f);

    // stop on a paused track: unpaused, without a sound, and no timer left.
    track->setPaused(true);
    track->stop();
    EXPECT_FALSE(track->paused());
    EXPECT_FALSE(track->player());
    EXPECT_EQ(clock.activeTimers(), 0);
    EXPECT_EQ(track->playbackPosition(), 0.0);

    // The next play starts from the beginning with a new sound and arms one fade timer.
    ASSERT_TRUE(track->play());
    EXPECT_NE(sounds.latest, nullptr);
    EXPECT_EQ(sounds.made.size(), 2u);
    EXPECT_EQ(clock.activeTimers(), 1);
    track->play();
    EXPECT_EQ(clock.activeTimers(), 1);
}

TEST_F(PreviewPlayback, DataThatIsNoSoundIsDroppedAndReported)
{
    peer.route("/preview.m4a", Reply::ok("garbage", "audio/x-m4a"));
    auto track = makeTrack();
    track->cache();
    ASSERT_TRUE(test::waitUntil([&] { return !track->isCaching(); }));
    log.events.clear();
    EXPECT_FALSE(track->play());
    EXPECT_TRUE(track->data().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !log.events.isEmpty(); }));
    EXPECT_EQ(log.events, QStringList{QStringLiteral("failed")});

    // A sound that cannot be decoded once it plays goes the same way.
    auto other = cachedTrack();
    ASSERT_TRUE(other->play());
    sounds.latest->failToDecode();
    EXPECT_FALSE(other->player());
    EXPECT_TRUE(other->data().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !log.events.isEmpty(); }));
    EXPECT_EQ(log.events, QStringList{QStringLiteral("failed")});
    EXPECT_EQ(clock.activeTimers(), 0);
}

} // namespace
} // namespace lumora
