#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class QScreen;

namespace lumora {

class EAGLView;

// The render-loop timer: a thread of its own that wakes at every refresh of the screen,
// counts down, and calls its target on every n-th refresh. The target is held until
// invalidate(), which stops and joins the thread: once it returns, no tick reaches the target.
// Never call invalidate() while holding a lock the target takes.
class LMDisplayLink {
public:
    using Target = std::function<void()>;

    // A link calling the target; it exists stopped until added.
    explicit LMDisplayLink(Target target);
    ~LMDisplayLink();
    LMDisplayLink(const LMDisplayLink&) = delete;
    LMDisplayLink& operator=(const LMDisplayLink&) = delete;

    int64_t frameInterval() const { return frameInterval_.load(); }
    // Below 1 is refused with a log line; otherwise the next call comes that many refreshes on.
    void setFrameInterval(int64_t interval);

    bool isPaused() const;
    void setPaused(bool paused);

    // Registers the tick (once) and starts the link. Ticks run on the link's own thread, never
    // on the caller's event loop.
    void addToRunLoop();
    void removeFromRunLoop();
    bool isAdded() const { return added_.load(); }

    // Paces the link by the refresh rate of the view's screen.
    void attachToOpenGLView(const EAGLView* view);
    void attachToScreen(const QScreen* screen);
    double refreshRate() const { return refreshRate_.load(); }
    // Paces the link by the given rate (refreshes per second).
    void setRefreshRate(double rate);

    void invalidate();
    bool isValid() const;

    // One refresh: count down, and on the n-th call the target. Runs on the link's thread;
    // public so that the counting can be driven directly.
    int handleCallback();

    static QString className() { return QStringLiteral("LMDisplayLink"); }

private:
    void run();

    Target target_;
    std::atomic<int64_t> frameInterval_{1};
    std::atomic<int64_t> frameIntervalCountdown_{1};
    std::atomic<bool> added_{false};
    std::atomic<double> refreshRate_{60.0};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    bool stopping_ = false;
    bool valid_ = true;
    std::thread thread_;
    // Serialises target calls against invalidate(); recursive for an invalidation from a tick.
    std::recursive_mutex targetMutex_;
    std::atomic<bool> invalidated_{false};
};

} // namespace lumora
