/*
 * Runs a timer thread that sleeps until the next refresh is due, counts refreshes down and calls
 * the target when the count runs out. The state flags are guarded by one mutex, which the thread
 * waits on through a condition variable, so pausing, resuming and stopping wake it at once. A
 * second mutex covers the target call, and the pacing values are atomics. Invalidation is final: a
 * link that has been invalidated cannot be resumed.
 */
#include "graph/gl/LMDisplayLink.h"

#include "graph/gl/EAGLView.h"
#include "platform/Log.h"

#include <QScreen>

#include <chrono>

namespace lumora {

LMDisplayLink::LMDisplayLink(Target target)
    : target_(std::move(target))
{
}

LMDisplayLink::~LMDisplayLink()
{
    invalidate();
}

void LMDisplayLink::setFrameInterval(int64_t interval)
{
    if (interval < 1) {
        LMLog(QStringLiteral("[%1 setFrameInterval:] interval must be at least 1").arg(className()));
        return;
    }
    frameInterval_.store(interval);
    // Restarting the countdown makes a new interval count from now instead of after the old one
    // runs out.
    frameIntervalCountdown_.store(interval);
}

bool LMDisplayLink::isPaused() const
{
    std::lock_guard lock(mutex_);
    return !valid_ || !running_;
}

void LMDisplayLink::setPaused(bool paused)
{
    std::lock_guard lock(mutex_);
    if (!valid_) {
        return;
    }
    if (paused) {
        running_ = false;
        wake_.notify_all();
        return;
    }
    if (running_) {
        return;
    }
    running_ = true;
    // The thread is made on the first resume and then kept: pausing only parks it in run().
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void LMDisplayLink::addToRunLoop()
{
    if (added_.load()) {
        return;
    }
    {
        // The lock is confined to this block because setPaused() below takes the same mutex, which
        // is not recursive.
        std::lock_guard lock(mutex_);
        if (!valid_) {
            LMLog(QStringLiteral("[%1 addToRunLoop] failed to register Core Video callback, error code: %2")
                      .arg(className())
                      .arg(-6661));
            return;
        }
    }
    added_.store(true);
    setPaused(false);
}

void LMDisplayLink::removeFromRunLoop()
{
    if (!added_.load()) {
        return;
    }
    setPaused(true);
    added_.store(false);
}

void LMDisplayLink::attachToOpenGLView(const EAGLView* view)
{
    if (!view || !view->hasContext()) {
        LMLog(QStringLiteral("[%1 attachToOpenGLView] failed, null OpenGL context").arg(className()));
        return;
    }
    attachToScreen(view->screen());
}

void LMDisplayLink::attachToScreen(const QScreen* screen)
{
    if (screen) {
        setRefreshRate(screen->refreshRate());
    }
}

// Rates outside 1 to 1000 become 60, and so does NaN, as it fails both comparisons. This keeps the
// division in run() away from zero.
void LMDisplayLink::setRefreshRate(double rate)
{
    // Some servers report nothing useful; a desktop display refreshes about 60 times a second.
    refreshRate_.store(rate >= 1.0 && rate <= 1000.0 ? rate : 60.0);
}

void LMDisplayLink::invalidate()
{
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        valid_ = false;
        running_ = false;
        stopping_ = true;
        wake_.notify_all();
        // The thread is moved out under the lock but joined after it is released, since run()
        // needs the mutex to see the stop flag and finish. A second call finds no thread left to
        // join.
        thread = std::move(thread_);
    }
    invalidated_.store(true);
    added_.store(false);
    if (thread.joinable() && thread.get_id() == std::this_thread::get_id()) {
        // Invalidated from inside a tick: the thread ends once this tick returns, and the
        // target, still running, is dropped with the link.
        thread.detach();
        return;
    }
    if (thread.joinable()) {
        thread.join();
    }
    std::lock_guard targetLock(targetMutex_);
    target_ = nullptr;
}

bool LMDisplayLink::isValid() const
{
    std::lock_guard lock(mutex_);
    return valid_;
}

int LMDisplayLink::handleCallback()
{
    // fetch_sub() answers the old value, hence the extra subtraction. With an interval of 3 the
    // count goes to 2, then 1, and the third refresh reaches 0 and calls the target.
    if (frameIntervalCountdown_.fetch_sub(1) - 1 > 0) {
        return 0;
    }
    {
        std::lock_guard lock(targetMutex_);
        if (target_ && !invalidated_.load()) {
            target_();
        }
    }
    frameIntervalCountdown_.store(frameInterval_.load());
    return 0;
}

void LMDisplayLink::run()
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!running_) {
            wake_.wait(lock, [this] { return stopping_ || running_; });
            next = Clock::now();
            continue;
        }
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(1.0 / refreshRate_.load()));
        // The deadline advances from the previous one, not from the current time, so small wake-up
        // delays do not add up. At 60 refreshes a second the step is about 16.7 ms.
        next += period;
        const auto now = Clock::now();
        if (next < now) {
            // A tick that overran its refresh skips the refreshes it missed, like a display.
            next = now;
        }
        // True means the link was paused or stopped before the deadline, so the loop looks at the
        // flags again without ticking.
        if (wake_.wait_until(lock, next, [this] { return stopping_ || !running_; })) {
            continue;
        }
        // The mutex is released during the tick so that the target, or another thread, can pause
        // or invalidate the link meanwhile.
        lock.unlock();
        handleCallback();
        lock.lock();
    }
}

} // namespace lumora
