#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <thread>
#include <vector>

using lumora::RandomSource;

TEST(RandomSource, SeededSequencesRepeat)
{
    RandomSource a(42);
    RandomSource b(42);
    RandomSource other(43);
    std::vector<std::uint32_t> first;
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t value = a.next();
        first.push_back(value);
        EXPECT_EQ(value, b.next());
        differs = differs || value != other.next();
    }
    EXPECT_TRUE(differs);

    a.seed(42);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.next(), first[static_cast<std::size_t>(i)]);
    }
}

TEST(RandomSource, UniformStaysInBoundsWithoutBias)
{
    RandomSource source(7);
    EXPECT_EQ(source.uniform(0), 0u);
    for (const std::uint32_t bound : {1u, 2u, 3u, 21u, 1000u, 0x80000001u, std::numeric_limits<std::uint32_t>::max()}) {
        for (int i = 0; i < 2000; ++i) {
            ASSERT_LT(source.uniform(bound), bound) << bound;
        }
    }

    // Six faces, 60000 throws: chi-square with 5 degrees of freedom below its 0.1 % point.
    std::array<int, 6> counts{};
    for (int i = 0; i < 60000; ++i) {
        ++counts[source.uniform(6)];
    }
    double chiSquare = 0;
    for (const int count : counts) {
        chiSquare += (count - 10000.0) * (count - 10000.0) / 10000.0;
    }
    EXPECT_LT(chiSquare, 20.5);

    // A bound of three quarters of the range: plain modulo would make the lowest third twice
    // as likely as the rest.
    const std::uint32_t bound = 0xC0000000u;
    int lowThird = 0;
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) {
        lowThird += source.uniform(bound) < 0x40000000u ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(lowThird) / draws, 1.0 / 3.0, 0.02);
}

TEST(RandomSource, DrawsFromTwoThreadsAreNeitherLostNorRepeated)
{
    const int perThread = 20000;
    RandomSource reference(99);
    std::vector<std::uint32_t> expected;
    for (int i = 0; i < 2 * perThread; ++i) {
        expected.push_back(reference.next());
    }

    RandomSource shared(99);
    std::vector<std::uint32_t> fromA;
    std::vector<std::uint32_t> fromB;
    auto draw = [&shared, perThread](std::vector<std::uint32_t>* into) {
        for (int i = 0; i < perThread; ++i) {
            into->push_back(shared.next());
        }
    };
    std::thread a(draw, &fromA);
    std::thread b(draw, &fromB);
    a.join();
    b.join();

    std::vector<std::uint32_t> drawn = fromA;
    drawn.insert(drawn.end(), fromB.begin(), fromB.end());
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(drawn, expected);
}
