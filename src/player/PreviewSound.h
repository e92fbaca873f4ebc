#pragma once

#include <QString>

#include <functional>

namespace lumora {

// One playback of a preview held in memory: what a track needs of a sound player. Times are
// seconds; the volume runs from 0.0 to 1.0. The sound reports the end of playback, or that its
// data could not be played, through the two callbacks, from the event loop, never from inside
// one of its own operations.
class PreviewSound {
public:
    using Finished = std::function<void()>;
    using Failed = std::function<void(const QString& reason)>;

    virtual ~PreviewSound() = default;

    // Starts from the beginning; false when the sound cannot start at all.
    virtual bool play() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The length of the sound; 0.0 until it is known.
    virtual double duration() const = 0;
    virtual double currentTime() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

    // The sound's listener; empty callbacks detach it.
    void setCallbacks(Finished finished, Failed failed)
    {
        finished_ = std::move(finished);
        failed_ = std::move(failed);
    }

protected:
    void reportFinished() const
    {
        if (finished_) {
            Finished finished = finished_;
            finished();
        }
    }
    void reportFailed(const QString& reason) const
    {
        if (failed_) {
            Failed failed = failed_;
            failed(reason);
        }
    }

private:
    Finished finished_;
    Failed failed_;
};

} // namespace lumora
