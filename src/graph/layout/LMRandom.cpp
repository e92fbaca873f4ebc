/*
 * Scales draws from the shared random source to float ranges, taking one draw per call, so call
 * order affects seeded results.
 */
#include "graph/layout/LMRandom.h"

#include "platform/RandomSource.h"

namespace lumora {

float LMRandom::uniformFloat()
{
    return static_cast<float>(RandomSource::shared().next()) * 0x1p-32f;
}

float LMRandom::uniformFloatUpTo(float upperBound)
{
    return upperBound * uniformFloat();
}

float LMRandom::uniformFloatFrom(float lowerBound, float upperBound)
{
    // With bounds 10 and 20, r = 0.25 gives 12.5.
    return lowerBound + (upperBound - lowerBound) * uniformFloat();
}

float LMRandom::uniformFloatInRange(std::uint64_t location, std::uint64_t length)
{
    return static_cast<float>(location) + uniformFloat() * static_cast<float>(length);
}

} // namespace lumora
