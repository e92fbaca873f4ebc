/*
 * Draws random numbers from one mutex-guarded engine; uniform() builds on next().
 */
#include "platform/RandomSource.h"

namespace lumora {

RandomSource& RandomSource::shared()
{
    static RandomSource source;
    return source;
}

RandomSource::RandomSource()
    : engine_(std::random_device{}())
{
}

RandomSource::RandomSource(std::uint64_t seedValue)
    : engine_(seedValue)
{
}

std::uint32_t RandomSource::next()
{
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(engine_() >> 32);
}

std::uint32_t RandomSource::uniform(std::uint32_t upperBound)
{
    if (upperBound == 0) {
        return 0;
    }
    // Rejection sampling keeps every value equally likely, as arc4random_uniform does.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-upperBound) % upperBound;
    // For a bound of 10 the threshold is 6: dropping 0 to 5 leaves 4294967290 values, a multiple
    // of 10. next() locks for each draw, so the mutex must not be held here.
    for (;;) {
        const std::uint32_t value = next();
        if (value >= threshold) {
            return value % upperBound;
        }
    }
}

void RandomSource::seed(std::uint64_t value)
{
    std::lock_guard lock(mutex_);
    engine_.seed(value);
}

} // namespace lumora
