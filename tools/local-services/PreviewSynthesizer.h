#pragma once

#include <QByteArray>

#include <cstdint>

namespace lumora::services {

// The sound of a song's preview: a short melody of the song's own (its key, scale, tempo and
// tune come from the seed) repeated with small changes for the whole length, at an even
// loudness so that a listener (or a test) hears where the player fades it out.
class PreviewSynthesizer {
public:
    static constexpr int SampleRate = 22050;

    // Signed 16-bit little-endian mono samples at SampleRate.
    static QByteArray pcm(std::uint64_t seed, double seconds);
    // The frequency in hertz of the melody's first note (its pitch, as tests tell songs apart).
    static double firstNoteFrequency(std::uint64_t seed);
};

} // namespace lumora::services
