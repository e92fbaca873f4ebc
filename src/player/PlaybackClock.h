#pragma once

#include "player/PlaybackTimer.h"

#include <memory>

namespace lumora {

// Where tracks get their timers: Qt's timers, unless a test installs a clock it moves by hand.
class PlaybackClock {
public:
    virtual ~PlaybackClock();

    virtual std::unique_ptr<PlaybackTimer> makeTimer() = 0;

    static PlaybackClock& shared();
    // Installs a clock the caller keeps alive; nullptr restores Qt's.
    static void setShared(PlaybackClock* clock);
};

} // namespace lumora
