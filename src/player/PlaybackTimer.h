#pragma once

#include <functional>

namespace lumora {

// A one-shot timer on the main thread's event loop, as tracks use it for their fade-out.
class PlaybackTimer {
public:
    virtual ~PlaybackTimer() = default;

    // (Re)starts the timer: the callback runs once, after the given seconds, unless the timer
    // is cancelled, restarted or destroyed first.
    virtual void start(double seconds, std::function<void()> callback) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

} // namespace lumora
