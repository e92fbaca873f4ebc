/*
 * Covers percent-encoding of strings and variants, comparison against a list of candidates,
 * observer registration over several key paths, and class names taken from type information. Two
 * helper types make otherwise hidden behaviour visible: one counts its comparisons through a
 * shared counter, the other records the calls it receives. The small class hierarchy in a named
 * namespace serves the class name test.
 */
#include "foundation/strings/LMObjectAdditions.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;

TEST(LMObjectAdditions, UrlencodedStringKeepsOnlyUnreservedCharacters)
{
    const struct {
        QString text;
        QString encoded;
    } cases[] = {
        {QStringLiteral("a/b c&d"), QStringLiteral("a%2Fb%20c%26d")},
        {QStringLiteral("Beyonc\u00e9"), QStringLiteral("Beyonc%C3%A9")},
        {QStringLiteral("AZaz09-._~"), QStringLiteral("AZaz09-._~")},
        {QStringLiteral("!*'();:@&=+$,/?%#[]"),
         QStringLiteral("%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D")},
        {QStringLiteral("\"<>\\^`{|}\n"), QStringLiteral("%22%3C%3E%5C%5E%60%7B%7C%7D%0A")},
        {QString::fromUtf8("\xF0\x9D\x84\x9E"), QStringLiteral("%F0%9D%84%9E")}, // outside the BMP
        {QStringLiteral(""), QStringLiteral("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlencodedString(c.text), c.encoded) << c.text.toStdString();
        // The variant overload must agree with the string overload when the variant holds a
        // string.
        EXPECT_EQ(urlencodedString(QVariant(c.text)), c.encoded) << c.text.toStdString();
    }
}

TEST(LMObjectAdditions, UrlencodedStringOfOtherValuesUsesTheirText)
{
    EXPECT_EQ(urlencodedString(QVariant(30)), QStringLiteral("30"));
    EXPECT_EQ(urlencodedString(QVariant(qint64(-7))), QStringLiteral("-7"));
    EXPECT_EQ(urlencodedString(QVariant(0.5)), QStringLiteral("0.5"));
    // The URL is turned into text first and then encoded as a whole, so its own separators are
    // escaped too.
    EXPECT_EQ(urlencodedString(QVariant(QUrl(QStringLiteral("http://x/?a=b")))),
              QStringLiteral("http%3A%2F%2Fx%2F%3Fa%3Db"));
    // Null input stays null. This needs isNull(), because QString's == treats a null and an empty
    // string as equal.
    EXPECT_TRUE(urlencodedString(QVariant()).isNull());
    EXPECT_TRUE(urlencodedString(QString()).isNull());
}

namespace {

// Counts comparisons, to show where the search stops.
struct Counted {
    int value;
    // A pointer, so that the copies made for the candidate list all add to the same counter, even
    // from the const comparison.
    int* comparisons;
    bool operator==(const Counted& other) const
    {
        ++*comparisons;
        return value == other.value;
    }
};

// Stands in for an observable object and keeps the calls in order of arrival, so that a test can
// check both arguments and sequence.
struct RecordingObservable {
    struct Call {
        const void* observer;
        QString keyPath;
        unsigned options;
        void* context;
    };
    void addObserver(const void* observer, const QString& keyPath, unsigned options, void* context)
    {
        added.push_back({observer, keyPath, options, context});
    }
    // Removal is given neither options nor context, so the record holds 0 and null for them.
    void removeObserver(const void* observer, const QString& keyPath) { removed.push_back({observer, keyPath, 0, nullptr}); }
    std::vector<Call> added;
    std::vector<Call> removed;
};

} // namespace

TEST(LMObjectAdditions, IsEqualToOneOfStopsAtTheFirstMatch)
{
    int comparisons = 0;
    const Counted two{2, &comparisons};
    EXPECT_TRUE(isEqualToOneOf(two, {{1, &comparisons}, {2, &comparisons}, {2, &comparisons}, {3, &comparisons}}));
    // The candidates are 1, 2, 2, 3: the first fails, the second matches, and the remaining two
    // must not be compared.
    EXPECT_EQ(comparisons, 2);

    comparisons = 0;
    EXPECT_FALSE(isEqualToOneOf(two, {}));
    EXPECT_EQ(comparisons, 0);

    EXPECT_FALSE(isEqualToOneOf(two, {{1, &comparisons}, {3, &comparisons}}));
    EXPECT_TRUE(isEqualToOneOf(QVariant(QStringLiteral("b")), {QVariant(1), QVariant(QStringLiteral("b"))}));
    EXPECT_TRUE(isEqualToOneOf(QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(isEqualToOneOf(QStringLiteral("B"), {QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(LMObjectAdditions, ObserverRegistrationLoopsOverKeyPathsInOrder)
{
    RecordingObservable observable;
    int observer = 0;
    int context = 0;
    addObserver(observable, &observer, 3u, &context, {QStringLiteral("nodes"), QStringLiteral("edges")});
    ASSERT_EQ(observable.added.size(), 2u);
    EXPECT_EQ(observable.added[0].keyPath, QStringLiteral("nodes"));
    EXPECT_EQ(observable.added[1].keyPath, QStringLiteral("edges"));
    for (const auto& call : observable.added) {
        EXPECT_EQ(call.observer, &observer);
        EXPECT_EQ(call.options, 3u);
        EXPECT_EQ(call.context, &context);
    }

    // The paths are given in the reverse of the order in which they were added, which shows that
    // the list decides the order and not the earlier registration.
    removeObserver(observable, &observer, {QStringLiteral("edges"), QStringLiteral("nodes")});
    ASSERT_EQ(observable.removed.size(), 2u);
    EXPECT_EQ(observable.removed[0].keyPath, QStringLiteral("edges"));
    EXPECT_EQ(observable.removed[1].keyPath, QStringLiteral("nodes"));

    // An empty list registers nothing, so the count stays at the two earlier calls.
    addObserver(observable, &observer, 0u, &context, {});
    EXPECT_EQ(observable.added.size(), 2u);
}

namespace lumora::sample {
struct Base {
    // The virtual destructor makes the type polymorphic. Without it, typeid on a Base reference
    // would report Base instead of the object's real class.
    virtual ~Base() = default;
};
struct Derived : Base {
    struct Nested {};
};
} // namespace lumora::sample

TEST(LMObjectAdditions, UnqualifiedClassNameIsTheDynamicClassWithoutNamespaces)
{
    const sample::Derived derived;
    const sample::Base& base = derived;
    EXPECT_EQ(unqualifiedClassName(typeid(base)), QStringLiteral("Derived"));
    // The enclosing class is dropped as well as the namespaces.
    EXPECT_EQ(unqualifiedClassName(typeid(sample::Derived::Nested)), QStringLiteral("Nested"));
    EXPECT_EQ(unqualifiedClassName(typeid(RecordingObservable)), QStringLiteral("RecordingObservable")); // anonymous namespace
    EXPECT_EQ(unqualifiedClassName(typeid(int)), QStringLiteral("int"));
}
