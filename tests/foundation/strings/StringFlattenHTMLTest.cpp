/*
 * Checks that HTML is reduced to its character data, with entities decoded and broken markup
 * tolerated, and that doing so leaves libxml2's global error handling alone. The second test
 * installs a counting error handler, flattens malformed markup without the count rising, then
 * parses malformed XML directly to see that the handler is still in place.
 */
#include "foundation/strings/StringFlattenHTML.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <gtest/gtest.h>

using namespace lumora;

TEST(FlattenHTML, KeepsTheCharacterDataInOrder)
{
    struct Case {
        QString html;
        QString text;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("plain words"), QStringLiteral("plain words")},
        {QStringLiteral("<b>Hello</b> world"), QStringLiteral("Hello world")},
        // Nothing is put between runs on either side of a tag.
        {QStringLiteral("one<br>two<p>three</p>"), QStringLiteral("onetwothree")},
        {QStringLiteral("Caf&eacute; &amp; Bar &#8212; &lt;live&gt;"), QStringLiteral("Café & Bar — <live>")},
        {QStringLiteral("<p>Unclosed <i>tag & stray </b> end"), QStringLiteral("Unclosed tag & stray  end")},
        {QStringLiteral("Björk — Homogenic ✓"), QStringLiteral("Björk — Homogenic ✓")},
        // The text is UTF-8 whatever the markup claims.
        {QStringLiteral("<meta charset=\"iso-8859-1\"><p>Sigur Rós</p>"), QStringLiteral("Sigur Rós")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html.toStdString());
        const QString text = flattenHTML(c.html);
        EXPECT_EQ(text, c.text);
        // A null input also gives a non-null result; the comparison above cannot show this, since
        // QString's == treats null and empty as equal.
        EXPECT_FALSE(text.isNull());
    }
}

namespace {

int globalErrors = 0;
void countError(void*, xmlErrorPtr)
{
    ++globalErrors;
}

} // namespace

TEST(FlattenHTML, SilencesOnlyItsOwnParser)
{
    // This handler is libxml2 state that outlives the test, so it is removed again at the end;
    // otherwise errors in later tests would still be counted here.
    xmlSetStructuredErrorFunc(nullptr, countError);
    globalErrors = 0;
    EXPECT_EQ(flattenHTML(QStringLiteral("<p><<<& broken <b>markup")), QStringLiteral("<<<& broken markup"));
    EXPECT_EQ(globalErrors, 0);
    // Another libxml2 user still hears of its errors afterwards.
    const char broken[] = "<a><b></a>";
    // The size leaves out the terminating zero of the array, which is not part of the document.
    xmlDocPtr document = xmlReadMemory(broken, int(sizeof broken - 1), "broken.xml", nullptr, XML_PARSE_NONET);
    xmlFreeDoc(document);
    EXPECT_GT(globalErrors, 0);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}
