#pragma once

#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "player/OVAlbum.h"
#include "player/OVPlayer.h"
#include "player/OVTrack.h"
#include "player/OVTrackDelegate.h"
#include "player/PreviewSound.h"
#include "player/PlaybackClock.h"
#include "player/PreviewSoundFactory.h"

#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace lumora::test {

// Every player notification, by name, in the order posted.
class PlayerNotifications {
public:
    PlayerNotifications()
    {
        for (const QString& name : {OVPlayer::stateNotificationName(), OVPlayer::loadingStartNotificationName(),
                                    OVPlayer::loadingEndNotificationName()}) {
            // The callback holds a pointer to this recorder, so the recorder must stay at the same
            // address while it observes.
            observers_.push_back(NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const Notification& n) { names.append(n.name); }));
        }
    }

    // Short forms: "state", "start", "end".
    QStringList shortNames() const
    {
        QStringList out;
        for (const QString& name : names) {
            // Only three names are observed, so whatever is neither of the first two must be the
            // loading end.
            out.append(name == OVPlayer::stateNotificationName()      ? QStringLiteral("state")
                           : name == OVPlayer::loadingStartNotificationName() ? QStringLiteral("start")
                                                                              : QStringLiteral("end"));
        }
        return out;
    }
    void clear() { names.clear(); }

    QStringList names;

private:
    std::vector<NotificationObserver> observers_;
};

// An album with fixed data.
class FixedAlbum : public OVAlbum {
public:
    explicit FixedAlbum(QString artist, QString title = QStringLiteral("Album"))
        : artist_(std::move(artist))
        , title_(std::move(title))
    {
    }
    QString artistName() const override { return artist_; }
    QString name() const override { return title_; }

private:
    QString artist_;
    QString title_;
};

// A track that plays at once when it has its preview, and records what the player asks of it.
class FakeTrack : public OVTrack {
public:
    explicit FakeTrack(QString name, QString artist = QStringLiteral("Artist"), bool cached = true)
        : name_(std::move(name))
        , cached_(cached)
    {
        // The artist is kept only in the album, so code that asks for a track's artist has to go
        // through it.
        setAlbum(std::make_shared<FixedAlbum>(std::move(artist)));
    }

    QString name() const override { return name_; }
    // Without a preview it reports the start of caching before returning false, so the delegate is
    // called while the player is still inside its own play call. It does not lift a pause: a
    // paused track stays silent until it is unpaused or stopped.
    bool play() override
    {
        calls.append(QStringLiteral("play"));
        if (!cached_) {
            loading = true;
            if (delegate()) {
                delegate()->trackBeganCaching(this);
            }
            return false;
        }
        sounding = true;
        return true;
    }
    void stop() override
    {
        calls.append(QStringLiteral("stop"));
        // A stopped track must not remember its pause, or the next play() would leave isPlaying()
        // false.
        OVTrack::setPaused(false);
        sounding = false;
    }
    // Only records the request; the track gets its preview when the test calls arrive().
    void cache() override { calls.append(QStringLiteral("cache")); }
    void clearCache() override
    {
        calls.append(QStringLiteral("clearCache"));
        // The size drops to zero so that a player adding up cached bytes sees the memory released.
        // `cached_` is untouched, so the track can still play.
        bytes = 0;
    }
    bool isPlaying() const override { return sounding && !paused(); }
    bool isLoading() const override { return loading; }
    qsizetype cachedDataSize() const override { return bytes; }

    // The download the player asked for arrived.
    void arrive()
    {
        // Both flags change before the delegate is told, because the player may play the track
        // from inside that call and play() looks at `cached_`.
        cached_ = true;
        loading = false;
        if (delegate()) {
            delegate()->trackFinishedCaching(this);
        }
    }

    QStringList calls;
    bool sounding = false;
    bool loading = false;
    // Set by tests to simulate memory use; it has no connection with whether the track can play.
    qsizetype bytes = 0;

private:
    QString name_;
    bool cached_;
};

inline std::shared_ptr<FakeTrack> fakeTrack(const QString& name, const QString& artist = QStringLiteral("Artist"), bool cached = true)
{
    return std::make_shared<FakeTrack>(name, artist, cached);
}

// A clock moved by hand: timers fire in the order they fall due as time advances.
class ManualClock : public PlaybackClock {
public:
    // Timers keep a reference to the clock and take themselves off its list when destroyed, so the
    // clock must outlive them.
    ManualClock() { PlaybackClock::setShared(this); }
    ~ManualClock() override { PlaybackClock::setShared(nullptr); }

    class Timer : public PlaybackTimer {
    public:
        explicit Timer(ManualClock& clock)
            : clock_(clock)
        {
            clock_.timers_.push_back(this);
        }
        ~Timer() override { clock_.timers_.erase(std::remove(clock_.timers_.begin(), clock_.timers_.end(), this), clock_.timers_.end()); }
        // Starting an active timer replaces its due time and callback, so the earlier callback
        // never runs. `starts` counts these restarts too.
        void start(double seconds, std::function<void()> callback) override
        {
            due_ = clock_.now + seconds;
            callback_ = std::move(callback);
            active_ = true;
            ++clock_.starts;
        }
        void cancel() override
        {
            active_ = false;
            // Releases whatever the callback captured without waiting for the timer to be
            // destroyed.
            callback_ = nullptr;
        }
        bool isActive() const override { return active_; }

    private:
        friend class ManualClock;
        ManualClock& clock_;
        double due_ = 0.0;
        bool active_ = false;
        std::function<void()> callback_;
    };

    std::unique_ptr<PlaybackTimer> makeTimer() override { return std::make_unique<Timer>(*this); }

    // Moves time on, firing due timers in order; `tick` runs at every step of `step` seconds
    // (sounds move their position with it).
    void advance(double seconds, const std::function<void(double)>& tick = {}, double step = 0.01)
    {
        const double end = now + seconds;
        // The small margin absorbs rounding from adding many steps, which could otherwise cause an
        // extra, tiny step. An advance of zero does not enter the loop and fires nothing.
        while (now < end - 1e-9) {
            // The last step is cut to land on the end: advancing 0.025 takes steps of 0.01, 0.01
            // and 0.005.
            const double next = std::min(end, now + step);
            if (tick) {
                // Runs before the time changes and before timers fire, so a timer callback finds
                // sounds already moved to the new time.
                tick(next - now);
            }
            now = next;
            fireDue();
        }
    }

    int activeTimers() const
    {
        return int(std::count_if(timers_.begin(), timers_.end(), [](const Timer* t) { return t->active_; }));
    }

    double now = 0.0;
    int starts = 0;

private:
    // Fires one timer at a time and searches again after each, since a callback may start, cancel
    // or destroy timers and change the list.
    void fireDue()
    {
        for (;;) {
            Timer* due = nullptr;
            for (Timer* timer : timers_) {
                // The strict comparison lets the timer created first win when two fall due
                // together.
                if (timer->active_ && timer->due_ <= now + 1e-9 && (!due || timer->due_ < due->due_)) {
                    due = timer;
                }
            }
            if (!due) {
                return;
            }
            // The timer is made idle and its callback moved to a local before the call, so the
            // callback can restart or even destroy its own timer. Nothing may touch `due` after
            // the call.
            due->active_ = false;
            std::function<void()> callback = std::move(due->callback_);
            due->callback_ = nullptr;
            if (callback) {
                callback();
            }
        }
    }

    // Not owned; each timer adds and removes itself, which keeps the list in order of creation.
    std::vector<Timer*> timers_;
};

// A sound that plays in the manual clock's time.
class FakeSound : public PreviewSound {
public:
    explicit FakeSound(double length)
        : length_(length)
    {
    }
    // Starts from the beginning, unlike resume(), and returns `startable` so that a test can
    // simulate a refused start.
    bool play() override
    {
        playing = true;
        position = 0.0;
        ++plays;
        return startable;
    }
    void pause() override { playing = false; }
    void resume() override { playing = true; }
    double duration() const override { return length_; }
    double currentTime() const override { return position; }
    void setCurrentTime(double seconds) override { position = seconds; }
    float volume() const override { return volume_; }
    void setVolume(float v) override
    {
        volume_ = v;
        // Keeps every value in order, so a test can check a series of changes and not just the
        // last one.
        volumes.push_back(v);
    }

    // Moves the sound on; at its end it tells its listener.
    void run(double seconds)
    {
        if (!playing) {
            return;
        }
        position += seconds;
        // A step past the end is clamped: at 29.8 of 30 seconds, running 0.5 leaves the position
        // at 30.
        if (position >= length_) {
            position = length_;
            playing = false;
            // Comes last, when position and `playing` are final, because the listener may react by
            // playing the sound again or dropping it.
            reportFinished();
        }
    }
    void failToDecode() { reportFailed(QStringLiteral("cannot decode")); }

    bool playing = false;
    bool startable = true;
    int plays = 0;
    double position = 0.0;
    std::vector<float> volumes;

private:
    double length_;
    float volume_ = 1.0f;
};

// Makes fake sounds of a fixed length for any data but "garbage".
class FakeSoundFactory : public PreviewSoundFactory {
public:
    FakeSoundFactory() { PreviewSoundFactory::setShared(this); }
    ~FakeSoundFactory() override { PreviewSoundFactory::setShared(nullptr); }

    std::unique_ptr<PreviewSound> soundWithData(const QByteArray& data) override
    {
        if (data == "garbage") {
            return nullptr;
        }
        // Length and startability are copied at this moment, so changing them on the factory
        // affects only sounds made later.
        auto sound = std::make_unique<FakeSound>(length);
        sound->startable = startable;
        latest = sound.get();
        made.push_back(sound.get());
        return sound;
    }

    double length = 30.0;
    bool startable = true;
    FakeSound* latest = nullptr; // not owned; valid while its track keeps it
    // Not owned. Entries remain after their sounds are destroyed, so the size always gives the
    // number made, but an entry may be used only while its sound lives.
    std::vector<FakeSound*> made;
};

// Resets what player tests share: the shared player, the user defaults, the build-setting
// overrides and the default locale.
class PlayerFixture : public ::testing::Test {
protected:
    // A derived fixture must call this before setting overrides of its own, since they are cleared
    // here. The shared player is reset last, once defaults, overrides and locale are back in
    // place.
    void SetUp() override
    {
        UserDefaults::resetStandardForTesting();
        UserDefaults::standard().removeObjectForKey(QStringLiteral("itunes_store"));
        BuildSettings::clearOverrides();
        QLocale::setDefault(QLocale::c());
        OVPlayer::resetSharedPlayerForTesting();
    }
    void TearDown() override
    {
        // Goes first here, the reverse of SetUp, so the player is reset while the settings it ran
        // with still apply.
        OVPlayer::resetSharedPlayerForTesting();
        BuildSettings::clearOverrides();
        QLocale::setDefault(QLocale::c());
        UserDefaults::standard().removeObjectForKey(QStringLiteral("itunes_store"));
        UserDefaults::resetStandardForTesting();
    }
};

} // namespace lumora::test
