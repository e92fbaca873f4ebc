#pragma once

namespace lumora {

class OVTrack;

// How a track tells its player that its preview download began, finished or failed, and that
// it finished playing. Every call is optional and arrives on the main thread.
class OVTrackDelegate {
public:
    virtual ~OVTrackDelegate() = default;

    virtual void trackBeganCaching(OVTrack* track);
    virtual void trackFinishedCaching(OVTrack* track);
    virtual void trackFailedCaching(OVTrack* track);
    virtual void trackFinishedPlaying(OVTrack* track);
};

inline void OVTrackDelegate::trackBeganCaching(OVTrack*) {}
inline void OVTrackDelegate::trackFinishedCaching(OVTrack*) {}
inline void OVTrackDelegate::trackFailedCaching(OVTrack*) {}
inline void OVTrackDelegate::trackFinishedPlaying(OVTrack*) {}

} // namespace lumora
