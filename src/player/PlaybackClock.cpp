/*
 * Supplies one-shot timers backed by QTimer, each owned by whoever asked for it. The clock is
 * looked up on each call of shared(), so installing another leaves timers already made untouched.
 */
#include "player/PlaybackClock.h"

#include <QTimer>

#include <cmath>

namespace lumora {

namespace {

class QtPlaybackTimer : public PlaybackTimer {
public:
    QtPlaybackTimer()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The callback leaves the member before it runs, so it can call start() again without
            // its new callback being wiped afterwards.
            std::function<void()> callback = std::move(callback_);
            callback_ = nullptr;
            if (callback) {
                callback();
            }
        });
    }

    void start(double seconds, std::function<void()> callback) override
    {
        callback_ = std::move(callback);
        // NaN, infinite and negative times become 0 ms, 0.25 becomes 250, and the cap below keeps
        // the cast within int.
        const double ms = std::isfinite(seconds) && seconds > 0.0 ? std::round(seconds * 1000.0) : 0.0;
        timer_.start(static_cast<int>(std::min(ms, 2147483647.0)));
    }

    void cancel() override
    {
        timer_.stop();
        callback_ = nullptr;
    }

    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> callback_;
};

class QtPlaybackClock : public PlaybackClock {
public:
    std::unique_ptr<PlaybackTimer> makeTimer() override { return std::make_unique<QtPlaybackTimer>(); }
};

PlaybackClock* installedClock = nullptr;

} // namespace

PlaybackClock::~PlaybackClock() = default;

PlaybackClock& PlaybackClock::shared()
{
    static QtPlaybackClock qtClock;
    return installedClock ? *installedClock : qtClock;
}

void PlaybackClock::setShared(PlaybackClock* clock)
{
    installedClock = clock;
}

} // namespace lumora
