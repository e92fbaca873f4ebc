/*
 * Turns a seed into raw sound: the seed fixes a key, a scale, a tempo and a short motif, and the
 * motif is then played sample by sample until the asked length is reached. Both public methods get
 * their tune from tuneFor(), so the frequency reported for the first note is the one pcm() plays.
 */
#include "local-services/PreviewSynthesizer.h"
#include "local-services/Dice.h"

#include <QtEndian>

#include <array>
#include <cmath>
#include <vector>

namespace lumora::services {

namespace {

struct Tune {
    int root = 60;            // MIDI note of the key
    std::vector<int> motif;   // scale steps
    std::vector<int> scale;   // semitones of the scale
    double beat = 0.3;        // seconds a note
};

Tune tuneFor(std::uint64_t seed)
{
    Dice dice(seed);
    static const std::array<std::vector<int>, 3> scales = {
        std::vector<int>{0, 2, 4, 7, 9},      // major pentatonic
        std::vector<int>{0, 3, 5, 7, 10},     // minor pentatonic
        std::vector<int>{0, 2, 4, 5, 7, 9, 11},
    };
    Tune tune;
    // The order of the draws is part of the result: moving one would give existing seeds other
    // tunes. Roots run from 52 to 67, tempos from 96 to 159 notes a minute and motifs from 6 to 9
    // notes.
    tune.root = 52 + dice.below(16);
    tune.scale = scales[std::size_t(dice.below(3))];
    tune.beat = 60.0 / double(96 + dice.below(64));
    const int length = 6 + dice.below(4);
    for (int i = 0; i < length; ++i) {
        tune.motif.push_back(dice.below(int(tune.scale.size()) + 3));
    }
    return tune;
}

// Steps past the end of the scale go on an octave higher. With root 60 and the major pentatonic,
// step 6 is octave 1, degree 1, so the note is 60 + 12 + 2 = 74, about 587 Hz.
double frequencyOf(const Tune& tune, int step)
{
    const int octave = step / int(tune.scale.size());
    const int degree = step % int(tune.scale.size());
    const int note = tune.root + 12 * octave + tune.scale[std::size_t(degree)];
    return 440.0 * std::pow(2.0, double(note - 69) / 12.0);
}

} // namespace

double PreviewSynthesizer::firstNoteFrequency(std::uint64_t seed)
{
    const Tune tune = tuneFor(seed);
    return frequencyOf(tune, tune.motif.front());
}

QByteArray PreviewSynthesizer::pcm(std::uint64_t seed, double seconds)
{
    const Tune tune = tuneFor(seed);
    const qsizetype total = qsizetype(std::max(0.0, seconds) * SampleRate);
    const qsizetype perNote = std::max<qsizetype>(1, qsizetype(tune.beat * SampleRate));
    const qsizetype ramp = SampleRate / 200; // 5 ms: no clicks between notes
    QByteArray out(total * 2, Qt::Uninitialized);
    double phase = 0.0;
    for (qsizetype i = 0; i < total; ++i) {
        const qsizetype noteIndex = i / perNote;
        const qsizetype inNote = i % perNote;
        // Every other round of the motif goes up a step, so the tune does not loop exactly.
        const int round = int(noteIndex / qsizetype(tune.motif.size()));
        const int step = tune.motif[std::size_t(noteIndex % qsizetype(tune.motif.size()))] + (round % 2);
        const double frequency = frequencyOf(tune, step);
        // The phase runs on from note to note, so a change of pitch makes no jump in the wave.
        // Taking off a full turn alters none of the three partials, as they use whole multiples of
        // the phase.
        phase += 2.0 * M_PI * frequency / SampleRate;
        if (phase > 2.0 * M_PI) {
            phase -= 2.0 * M_PI;
        }
        double envelope = 1.0;
        if (inNote < ramp) {
            envelope = double(inNote) / double(ramp);
        } else if (perNote - inNote < ramp) {
            envelope = double(perNote - inNote) / double(ramp);
        }
        const double sample = 0.6 * std::sin(phase) + 0.25 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase);
        // The weights of the partials add up to 1, so a sample stays within 9000 either way, well
        // inside 16 bits.
        const qint16 value = qint16(std::lround(9000.0 * envelope * sample));
        qToLittleEndian<qint16>(value, out.data() + 2 * i);
    }
    return out;
}

} // namespace lumora::services
