#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace lumora {

// The program's one source of uniform random numbers, in place of arc4random. Seeded from the
// system at start; tests seed it to make layouts and offsets repeatable. Thread-safe: the
// layout draws from it on the render thread, the map screen on the main thread.
class RandomSource {
public:
    static RandomSource& shared();

    RandomSource();
    explicit RandomSource(std::uint64_t seed);

    // A uniform 32-bit value, like arc4random().
    std::uint32_t next();
    // A uniform value in [0, upperBound), like arc4random_uniform(); 0 for a bound of 0.
    std::uint32_t uniform(std::uint32_t upperBound);

    void seed(std::uint64_t value);

private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

} // namespace lumora
