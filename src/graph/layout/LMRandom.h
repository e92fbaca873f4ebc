#pragma once

#include <cstdint>

namespace lumora {

class RandomSource;

// Uniform random floats for the layout and the map screen, drawn from the program's one
// random source (RandomSource::shared(), which tests and benchmarks seed).
//
// r is a uniform 32-bit value times 2^-32 in single precision, so 0 <= r <= 1 (the largest
// values round up to 1).
class LMRandom {
public:
    LMRandom() = delete;

    static float uniformFloat();
    // b * r
    static float uniformFloatUpTo(float upperBound);
    // a + (b - a) * r
    static float uniformFloatFrom(float lowerBound, float upperBound);
    // location + r * length, both in single precision
    static float uniformFloatInRange(std::uint64_t location, std::uint64_t length);
};

} // namespace lumora
