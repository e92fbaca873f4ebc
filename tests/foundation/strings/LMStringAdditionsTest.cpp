/*
 * Pins down the edge cases of the string helpers: searching for substrings, prefixes and single
 * characters, writing a JSON string literal, and removing a set of characters. Empty and null
 * arguments get particular attention, because several of these helpers treat them differently from
 * QString's own methods. The tests share no state and can run in any order.
 */
#include "foundation/strings/LMStringAdditions.h"

#include <gtest/gtest.h>

using namespace lumora;

TEST(LMStringAdditions, ContainsAndContainsOneOf)
{
    const QString text = QStringLiteral("The Beatles");
    EXPECT_TRUE(contains(text, QStringLiteral("Beat")));
    EXPECT_FALSE(contains(text, QStringLiteral("beat"))); // case-sensitive
    // A null or empty needle is not contained in anything here, unlike QString::contains, which
    // finds an empty string everywhere.
    EXPECT_FALSE(contains(text, QString()));
    EXPECT_FALSE(contains(text, QStringLiteral("")));
    EXPECT_FALSE(contains(QString(), QStringLiteral("a")));

    EXPECT_TRUE(containsOneOf(text, {QStringLiteral("x"), QStringLiteral("les")}));
    // With no candidates there is nothing to match, so the answer is false.
    EXPECT_FALSE(containsOneOf(text, {}));
    // An empty candidate never matches, even though every string "contains" it.
    EXPECT_FALSE(containsOneOf(text, {QStringLiteral(""), QStringLiteral("z")}));
}

TEST(LMStringAdditions, HasPrefix)
{
    // The prefix is compared whole, including its trailing space: "Theremin" does not start with
    // "the " even when case is ignored.
    const struct {
        const char* receiver;
        const char* prefix;
        bool caseSensitive;
        bool expected;
    } cases[] = {
        {"The Who", "The", true, true},
        {"The Who", "the", true, false},
        {"The Who", "the", false, true},
        {"THE WHO", "the w", false, true},
        {"Th", "the", false, false}, // shorter than the prefix
        {"Theremin", "the ", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasPrefix(QString::fromUtf8(c.receiver), QString::fromUtf8(c.prefix), c.caseSensitive), c.expected)
            << c.receiver << " / " << c.prefix << " / " << c.caseSensitive;
    }
}

TEST(LMStringAdditions, IndexOfCharacter)
{
    // The slashes sit at indexes 1 and 3, and the last index is 4.
    const QString text = QStringLiteral("a/b/c");
    // The start index itself is searched in both directions, so starting at 1 finds 1 and starting
    // backwards at 3 finds 3. A start past the end fails going forward, but going backward it is
    // moved to the last index: from 99 the search begins at 4 and finds 3. An empty receiver has
    // no last index to move to and gives NotFound.
    const struct {
        QString receiver;
        qsizetype from;
        bool reverse;
        qsizetype expected;
    } cases[] = {
        {text, 0, false, 1},
        {text, 1, false, 1},
        {text, 2, false, 3},
        {text, 4, false, NotFound},
        {text, 5, false, NotFound},  // at the end
        {text, 99, false, NotFound}, // past the end
        {text, -1, false, NotFound},
        {text, 4, true, 3},
        {text, 3, true, 3},
        {text, 2, true, 1},
        {text, 0, true, NotFound},
        {text, 99, true, 3}, // moved to the last index
        {QStringLiteral("ab/"), 50, true, 2},
        {QString(), 0, true, NotFound},
        {QString(), 5, true, NotFound},
        {QString(), 0, false, NotFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(indexOfCharacter(c.receiver, u'/', c.from, c.reverse), c.expected)
            << c.receiver.toStdString() << " from " << c.from << " reverse " << c.reverse;
    }
    // Without further arguments the search runs forward.
    EXPECT_EQ(indexOfCharacter(text, u'c'), 4);
    EXPECT_EQ(indexOfCharacter(text, u'x'), NotFound);
    // NotFound is the largest qsizetype, not -1 as with QString::indexOf, so callers must compare
    // with the constant and not test for a negative result.
    EXPECT_EQ(NotFound, std::numeric_limits<qsizetype>::max());
}

TEST(LMStringAdditions, StringAsJSONLiteral)
{
    const struct {
        QString text;
        QString literal;
    } cases[] = {
        {QStringLiteral("plain text / caf\u00e9"), QStringLiteral("\"plain text / caf\u00e9\"")},
        {QStringLiteral(""), QStringLiteral("\"\"")},
        {QStringLiteral("a\tb"), QStringLiteral("\"a\\tb\"")},
        {QStringLiteral("say \"hi\" \\o/"), QStringLiteral("\"say \\\"hi\\\" \\\\o/\"")},
        {QString(QChar(8)) + QChar(10) + QChar(12) + QChar(13), QStringLiteral("\"\\b\\n\\f\\r\"")},
        {QString(QChar(11)) + QChar(0) + QChar(31) + QChar(127), QStringLiteral("\"\\u000b\\u0000\\u001f") + QChar(127) + QLatin1Char('"')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringAsJSONLiteral(c.text), c.literal) << c.text.toStdString();
    }
}

TEST(LMStringAdditions, StringByRemovingCharactersInSet)
{
    // Each character of this string is a member of the set; their order has no meaning.
    const QString punctuation = QStringLiteral(".,'\"");
    EXPECT_EQ(stringByRemovingCharactersInSet(QStringLiteral("Guns N' Roses, Inc."), punctuation),
              QStringLiteral("Guns N Roses Inc"));
    // Removing everything leaves an empty string, and an empty set, as in the next check, removes
    // nothing.
    EXPECT_EQ(stringByRemovingCharactersInSet(QStringLiteral("...,,"), punctuation), QStringLiteral(""));
    EXPECT_EQ(stringByRemovingCharactersInSet(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
    // A character outside the BMP is removed whole, never half a surrogate pair.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    EXPECT_EQ(stringByRemovingCharactersInSet(QStringLiteral("a") + clef + QStringLiteral("b"), clef), QStringLiteral("ab"));
}
