/*
 * Checks how a biography text from a web service becomes HTML. A site name and a text first decide
 * a format, and that format decides whether the text is escaped and split into paragraphs or
 * passed on as markup; a length limit or a licence credit is then worked into the result. The
 * tests run mostly on tables of rows, with a new biography for each row, so that no remembered
 * format reaches the next one. Build setting overrides and the log are shared state, so the first
 * is cleared and the second captured inside the test that needs it.
 */
#include "platform/BuildSettingKeys.h"
#include "webservices/echonest/ENBiography.h"

#include "platform/BuildSettings.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

// Sets no licence, so the HTML of these biographies carries no credit unless a test adds one.
ENBiographyPtr biography(const QString& site, const QString& text)
{
    auto bio = std::make_shared<ENBiography>();
    bio->setSite(site);
    bio->setText(text);
    return bio;
}

// 60 characters, two spaces in a row, no line feed.
const QString doubleSpaced60 = QStringLiteral("First paragraph of the story.  Second one follows it here.ab");

// Rows come in pairs around a rule. The first 50 characters of the sample still count as
// blank-line text although they hold the double space, while 51 are enough for double-space
// paragraphs, and one line feed anywhere turns a long text back. For a site without a rule of its
// own, an entity or a tag in the text means HTML.
TEST(ENBiography, DetectsTheFormatFromSiteAndText)
{
    // The two settings name a source and a domain that are treated like "lastfm"; without them the
    // second and third rows would be unknown sites.
    BuildSettings::setOverride(settings::EchonestPreferredBiographySource, QStringLiteral("favouredsite"));
    BuildSettings::setOverride(settings::EchonestPreferredBiographyDomain, QStringLiteral("favoured.example"));
    ASSERT_EQ(doubleSpaced60.size(), 60);
    struct Case {
        QString site;
        QString text;
        int format;
    } cases[] = {
        {QStringLiteral("lastfm"), doubleSpaced60, ENBiography::FormatDoubleSpaceParagraphs},
        {QStringLiteral("favouredsite"), doubleSpaced60, ENBiography::FormatDoubleSpaceParagraphs},
        {QStringLiteral("favoured.example"), doubleSpaced60, ENBiography::FormatDoubleSpaceParagraphs},
        {QStringLiteral("lastfm"), doubleSpaced60.left(50), ENBiography::FormatBlankLineParagraphs},
        {QStringLiteral("lastfm"), doubleSpaced60.left(51), ENBiography::FormatDoubleSpaceParagraphs},
        {QStringLiteral("lastfm"), doubleSpaced60 + QStringLiteral("\nmore"), ENBiography::FormatBlankLineParagraphs},
        {QStringLiteral("LastFM"), doubleSpaced60, ENBiography::FormatUndetermined}, // sites compare exactly
        {QStringLiteral("amazon"), QStringLiteral("<b>bold</b>"), ENBiography::FormatBlankLineParagraphs},
        {QStringLiteral("myspace"), QStringLiteral("text"), ENBiography::FormatBlankLineParagraphs},
        {QStringLiteral("wikipedia"), QStringLiteral("text"), ENBiography::FormatWikipedia},
        {QStringLiteral("trouserpress"), QStringLiteral("plain words"), ENBiography::FormatHTML},
        {QStringLiteral("elsewhere"), QStringLiteral("Rock &amp; roll"), ENBiography::FormatHTML},
        {QStringLiteral("elsewhere"), QStringLiteral("an <I>italic</I> word"), ENBiography::FormatHTML},
        {QStringLiteral("elsewhere"), QString(), ENBiography::FormatBlankLineParagraphs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.site + QLatin1Char('|') + c.text).toStdString());
        EXPECT_EQ(biography(c.site, c.text)->format(), c.format);
    }
    BuildSettings::clearOverrides();
}

TEST(ENBiography, WarnsOnceForAnUnknownSiteWithPlainText)
{
    // Has to exist before the first call to format(), which is where the warning is written.
    test::LogCapture log;
    const auto bio = biography(QStringLiteral("elsewhere"), QStringLiteral("plain words"));
    EXPECT_EQ(bio->format(), ENBiography::FormatUndetermined);
    EXPECT_EQ(bio->format(), ENBiography::FormatUndetermined);
    EXPECT_EQ(log.count(QStringLiteral("WARNING: cannot infer biography format for site: elsewhere")), 1);

    // A new text is looked at afresh; the same text again is not.
    bio->setText(QStringLiteral("plain words"));
    EXPECT_EQ(bio->format(), ENBiography::FormatUndetermined);
    // Counts all captured lines, not just the known warning, so a second message in other words
    // would fail here too.
    EXPECT_EQ(log.lines().size(), 1);
    bio->setText(QStringLiteral("now with &quot;quotes&quot;"));
    EXPECT_EQ(bio->format(), ENBiography::FormatHTML);
}

// Four line feeds make one paragraph break, not an empty paragraph between two. Plain text has to
// be escaped before the paragraph tags and the dash entity go in, or those would be escaped as
// well. HTML formats keep their entities as they came, and the "facebook" row also loses its
// trailing "(read less)" with the space before it.
TEST(ENBiography, BuildsParagraphsAndEscapesPlainText)
{
    struct Case {
        QString site;
        QString text;
        QString html;
    } cases[] = {
        {QStringLiteral("amazon"), QStringLiteral("One -- two\n\n\n\nThree"), QStringLiteral("<p>One &mdash; two</p><p>Three</p>")},
        {QStringLiteral("wikipedia"), QStringLiteral("a < b & c\n\n<script>x</script>"),
         QStringLiteral("<p>a &lt; b &amp; c</p><p>&lt;script&gt;x&lt;/script&gt;</p>")},
        {QStringLiteral("lastfm"), QStringLiteral("Formed in a port town.  Toured widely ever since then.  Still going"),
         QStringLiteral("<p>Formed in a port town.</p><p>Toured widely ever since then.</p><p>Still going</p>")},
        {QStringLiteral("trouserpress"), QStringLiteral("<i>Keep</i> &amp; as is"), QStringLiteral("<i>Keep</i> &amp; as is")},
        {QStringLiteral("facebook"), QStringLiteral("Short &amp; sweet (read less)"), QStringLiteral("Short &amp; sweet")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(biography(c.site, c.text)->textAsHTML(), c.html);
    }
}

TEST(ENBiography, CutsAtTheLastSpaceButNeverInsideMarkup)
{
    test::LogCapture log; // the unknown sites below warn
    struct Case {
        QString site;
        QString text;
        // Counts UTF-16 units of the source text, and 0 means no limit. The added " ..." is not
        // counted: a limit of 10 turns the first row into 11 characters.
        unsigned max;
        QString html;
    } cases[] = {
        // Spaces at 3, 7 and 13: the one at 7 is the last at or before 10.
        {QStringLiteral("elsewhere"), QStringLiteral("abc def ghijk lmno"), 10, QStringLiteral("abc def ...")},
        {QStringLiteral("elsewhere"), QStringLiteral("abcdefghijklmnopqr"), 10, QStringLiteral("abcdefghij ...")},
        {QStringLiteral("elsewhere"), QStringLiteral("abc def ghijk lmno"), 0, QStringLiteral("abc def ghijk lmno")},
        {QStringLiteral("elsewhere"), QStringLiteral("abc def"), 7, QStringLiteral("abc def")},
        // The space at 5 stands inside a tag: the cut moves before the tag.
        {QStringLiteral("trouserpress"), QStringLiteral("Hi <a href=\"long link\">x</a>"), 15, QStringLiteral("Hi  ...")},
        // No space before 5, which falls inside an entity.
        {QStringLiteral("trouserpress"), QStringLiteral("AT&amp;T rocks"), 5, QStringLiteral("AT ...")},
        // Index 3 would split the emoji's surrogate pair.
        {QStringLiteral("elsewhere"), QStringLiteral("ab\U0001F600cdefgh"), 3, QStringLiteral("ab ...")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(biography(c.site, c.text)->textAsHTMLWithMaxLength(c.max), c.html);
    }
}

TEST(ENBiography, CreditsTheLicenceInsideTheLastParagraph)
{
    const auto bio = biography(QStringLiteral("amazon"), QStringLiteral("First.\n\nSecond."));
    auto license = std::make_shared<ENLicense>();
    license->setAttribution(QStringLiteral("Wiki & <Friends>"));
    license->setUrlOfAttribution(QStringLiteral("http://127.0.0.1/a?b=1&c=\"2\""));
    bio->setLicense(license);
    // The credit goes before the closing tag of the last paragraph. Name and address are both
    // escaped; a bare quote in the address would end the href attribute early.
    EXPECT_EQ(bio->textAsHTML(),
              QStringLiteral("<p>First.</p><p>Second.<br/>Source: <a href=\"http://127.0.0.1/a?b=1&amp;c=&quot;2&quot;\">"
                             "Wiki &amp; &lt;Friends&gt;</a></p>"));

    // The biography shares this licence object, so a change made after the first call must show in
    // the next one. Without an attribution the whole credit goes, even though the address is still
    // set.
    license->setAttribution(QString());
    EXPECT_EQ(bio->textAsHTML(), QStringLiteral("<p>First.</p><p>Second.</p>"));
}

} // namespace
} // namespace lumora
