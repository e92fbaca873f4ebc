#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace lumora::services {

// A small generator of our own (splitmix64), so that the catalogue, the store and the previews
// are the same on every standard library: the distributions of <random> are not specified bit
// for bit.
class Dice {
public:
    explicit Dice(std::uint64_t seed)
        : state_(seed)
    {
    }
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int below(int bound) { return bound <= 0 ? 0 : int(next() % std::uint64_t(bound)); }
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    bool chance(double p) { return unit() < p; }
    template <typename List>
    const auto& pick(const List& list)
    {
        return list[std::size_t(below(int(std::size(list))))];
    }

private:
    std::uint64_t state_;
};

} // namespace lumora::services
