#include "webservices/echonest/ENNearDuplicateArtistResolver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumora {
namespace {

ENArtistPtr artist(const QString& name, float familiarity)
{
    auto a = std::make_shared<ENArtist>();
    a->setName(name);
    a->setFamiliarity(familiarity);
    return a;
}

struct NamePair {
    const char* first;
    const char* second;
    bool nearDuplicates;
};

TEST(ENNearDuplicateArtistResolver, DecidesNearDuplicateNames)
{
    const NamePair cases[] = {
        {"The Hollow Pines", "Hollow Pines", true},   // the article goes, distance 0
        {"the Hollow Pines", "Hollow Pines", true},
        {"THE Hollow Pines", "Hollow Pines", false},  // only the two exact prefix forms go
        {"Brisk", "Brusk", true},                     // 1 / 10 is within 0.1 widened to double
        {"Brisk", "Brass", false},                    // 2 / 10
        {"Mira", "MIRA", true},                       // short names: equal after lower-casing
        {"Mira", "Mara", false},                      // short names: one edit is too many
        {"Dawn's Early Light", "Dawns, Early Light.", true},
        {"M.O.T.H.", "moth", true},
        {"Thesaurus", "saurus", false},               // "The" without its space stays
        {"Björk Lund", "Bjork Lund", true},           // 1 / 20
    };
    const ENNearDuplicateArtistResolver resolver;
    for (const NamePair& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(resolver.isArtistName(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), c.nearDuplicates);
    }
    EXPECT_FALSE(resolver.isArtistName(QString(), QStringLiteral("Mira")));
    EXPECT_FALSE(resolver.isArtistName(QStringLiteral("Mira"), QString()));
    EXPECT_TRUE(ENNearDuplicateArtistResolver(0.2f).isArtistName(QStringLiteral("Brisk"), QStringLiteral("Brass")));
}

// The edit distance costs the product of the two lengths: names from a service are compared
// over their first MaxComparedLength code units only.
TEST(ENNearDuplicateArtistResolver, ComparesOnlyTheFirstPartOfVeryLongNames)
{
    const int cut = ENNearDuplicateArtistResolver::MaxComparedLength;
    const QString common = QStringLiteral("Endless Choir ").repeated(cut / 14 + 1).left(cut);
    const QString longA = common + QString(50'000, u'a');
    const QString longB = common + QString(50'000, u'b');
    const ENNearDuplicateArtistResolver resolver;
    // Alike where they are compared, whatever follows.
    EXPECT_TRUE(resolver.isArtistName(longA, longB));
    EXPECT_EQ(resolver.arrayWithNearDuplicatesRemoved({artist(longA, 0.5f), artist(longB, 0.4f)}).size(), 1);
    // Different where they are compared.
    EXPECT_FALSE(resolver.isArtistName(QString(cut, u'x') + longA, QString(cut, u'y') + longA));
    EXPECT_FALSE(resolver.isArtistName(longA, QStringLiteral("Endless Choir")));
}

TEST(ENNearDuplicateArtistResolver, KeepsTheMoreFamiliarOfTwo)
{
    const ENNearDuplicateArtistResolver resolver;
    struct Case {
        float first;
        float second;
        int kept; // index into the input
    } cases[] = {{0.8f, 0.5f, 0}, {0.5f, 0.8f, 1}, {0.5f, 0.5f, 1}};
    for (const Case& c : cases) {
        const ENArtistList input = {artist(QStringLiteral("Hollow Pines"), c.first), artist(QStringLiteral("The Hollow Pines"), c.second)};
        const ENArtistList output = resolver.arrayWithNearDuplicatesRemoved(input);
        ASSERT_EQ(output.size(), 1);
        EXPECT_EQ(output.first(), input.at(c.kept)) << c.first << " vs " << c.second;
    }
}

TEST(ENNearDuplicateArtistResolver, RemovesEveryDuplicateAndThoseOfTheExtraArtist)
{
    const ENArtistList input = {
        artist(QStringLiteral("Brisk"), 0.3f),
        artist(QStringLiteral("Velorra"), 0.9f),
        artist(QStringLiteral("Brusk"), 0.6f),
        artist(QStringLiteral("Brisk."), 0.2f),
        artist(QStringLiteral("The Amber Towers"), 0.95f),
        artist(QStringLiteral("Kestrel"), 0.1f),
    };
    const ENArtistPtr extra = artist(QStringLiteral("Amber Towers"), 0.0f);
    const ENArtistList output = ENNearDuplicateArtistResolver::resolver()->arrayWithNearDuplicatesRemoved(input, extra);

    // The most familiar spelling of the "Brisk" group stays; the extra artist removes its
    // near-duplicate although that one is more familiar than itself.
    ENArtistList expected = {input.at(1), input.at(2), input.at(5)};
    ENArtistList sorted = output;
    const auto byName = [](const ENArtistPtr& l, const ENArtistPtr& r) { return l->name() < r->name(); };
    std::sort(sorted.begin(), sorted.end(), byName);
    std::sort(expected.begin(), expected.end(), byName);
    EXPECT_EQ(sorted, expected);
    EXPECT_EQ(input.size(), 6) << "the input list is left alone";

    EXPECT_TRUE(ENNearDuplicateArtistResolver().arrayWithNearDuplicatesRemoved({}).isEmpty());
}

TEST(ENNearDuplicateArtistResolver, NamelessArtistsOnlyMatchEachOther)
{
    const ENArtistList input = {artist(QString(), 0.1f), artist(QStringLiteral("Velorra"), 0.2f), artist(QString(), 0.3f)};
    const ENArtistList output = ENNearDuplicateArtistResolver().arrayWithNearDuplicatesRemoved(input);
    ASSERT_EQ(output.size(), 2);
    EXPECT_TRUE(output.contains(input.at(1)));
    EXPECT_TRUE(output.contains(input.at(2)));
}

} // namespace
} // namespace lumora
