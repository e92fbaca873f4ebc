/*
 * Checks the edit distance between two strings, counted in single insertions, deletions and
 * substitutions of UTF-16 units. For example, "flaw" becomes "lawn" by deleting f and appending n,
 * which makes 2.
 */
#include "foundation/strings/LMStringLevenshtein.h"

#include <gtest/gtest.h>

using namespace lumora;

TEST(LMStringLevenshtein, DistanceInBothOrders)
{
    const struct {
        QString a;
        QString b;
        std::size_t distance;
    } cases[] = {
        {QStringLiteral("flaw"), QStringLiteral("lawn"), 2},
        {QStringLiteral("kitten"), QStringLiteral("sitting"), 3},
        {QStringLiteral("Abba"), QStringLiteral("Abba"), 0},
        {QString(), QStringLiteral("Queen"), 5},
        {QString(), QString(), 0},
        {QStringLiteral("Cat"), QStringLiteral("cat"), 1}, // case counts
        {QStringLiteral("Bjork"), QStringLiteral("Bj\u00f6rk"), 1},
        // Code units, not characters: one character outside the BMP is two units.
        {QStringLiteral("a"), QString::fromUtf8("\xF0\x9D\x84\x9E"), 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(levenshteinDistanceFrom(c.a, c.b), c.distance) << c.a.toStdString() << " / " << c.b.toStdString();
        // The distance is symmetric, so swapping the arguments must not change it, also when one
        // string is empty or longer.
        EXPECT_EQ(levenshteinDistanceFrom(c.b, c.a), c.distance) << c.b.toStdString() << " / " << c.a.toStdString();
    }
}
