/*
 * Covers the helpers that fit, limit and link text. resizeForFontSize() is run on real labels and
 * its result is measured again with textHeightForWidth(), the length limit is tried by pasting
 * into a line edit that uses the formatter as its validator, and the hyperlink HTML is loaded into
 * a text document and inspected there. Each check thus goes through the Qt class that consumes the
 * helper's result.
 */
#include "shell/common/AttributedStringHyperlink.h"
#include "shell/common/Fonts.h"
#include "shell/common/LimitedTextFieldFormatter.h"
#include "shell/common/TextFieldFontAutosizing.h"
#include "support/PrivateDisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace lumora;

TEST(ResizeForFontSize, ShrinksToTheFirstSizeThatFits)
{
    const QString longText = QStringLiteral("Discover artists you will love, one map at a time, with previews of every album.");
    // The fonts are asked for by their Helvetica names, but the resized label must report this
    // family.
    const QString family = QStringLiteral("Nimbus Sans");
    struct Case {
        const char* name;
        QFont font;
        QString text;
        QSize frame;
        double expectedSize;
        bool expectedBold;
    };
    auto font = [&](double size, bool bold) {
        QFont f = Fonts::font(bold ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica"), size);
        return f;
    };
    // A 7 point font keeps its bold face while a 14 point one loses it, so the lower bound of 8
    // has to be tested before the plain face is put in. Size 12.7 drops its fraction to 12 first.
    // The last row ends at 8 because shrinking stops there, whether or not the text fits.
    const Case cases[] = {
        {"below 8 stays as it is", font(7, true), longText, {20, 5}, 7, true},
        {"fractional size that fits when truncated", font(12.7, false), QStringLiteral("Short"), {200, 40}, 12, false},
        {"fits at once: the plain face at the same size", font(14, true), QStringLiteral("Short"), {200, 40}, 14, false},
        {"never fits: ends at 8", font(15, false), longText, {60, 12}, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel label;
        label.setWordWrap(true);
        label.setFont(c.font);
        label.setText(c.text);
        label.resize(c.frame);
        resizeForFontSize(&label);
        EXPECT_NEAR(Fonts::size(label.font()), c.expectedSize, 1e-6);
        EXPECT_EQ(label.font().bold(), c.expectedBold);
        EXPECT_EQ(label.font().family(), family);
    }

    // In between: the first size whose wrapped text fits the height, one point at a time.
    QLabel label;
    label.setWordWrap(true);
    label.setFont(font(20, false));
    label.setText(longText);
    label.resize(150, 60);
    resizeForFontSize(&label);
    const double size = Fonts::size(label.font());
    // These bounds rule out both ends of the search, a text that fits at once and one that runs
    // into the minimum, so the checks below concern a size found on the way down.
    EXPECT_LT(size, 20);
    EXPECT_GT(size, 8);
    QFont larger = label.font();
    // One point more must be too high for the 60 pixels; otherwise the search went past a size
    // that would have fitted.
    Fonts::setSize(larger, size + 1);
    EXPECT_LE(textHeightForWidth(longText, label.font(), 150), 60.0f);
    EXPECT_GT(textHeightForWidth(longText, larger, 150), 60.0f);
}

TEST(LimitedTextFieldFormatter, RefusesAnEditPastTheLimitWhole)
{
    // Pasting goes through the X server's clipboard, which other test processes also set.
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    LimitedTextFieldFormatter unlimited;
    EXPECT_EQ(unlimited.maximumLength(), 2147483647);

    QLineEdit field;
    // A line edit cuts pasted text off at its own maximum length. Setting that far above 140
    // leaves the decision to the validator.
    field.setMaxLength(100000);
    LimitedTextFieldFormatter formatter;
    formatter.setMaximumLength(140);
    field.setValidator(&formatter);
    struct Case {
        QString before;
        QString paste;
        bool accepted;
    };
    const QString hundred(100, QLatin1Char('a'));
    // The limit itself is still allowed: 100 + 40 = 140 passes and 100 + 41 = 141 does not. The
    // note takes two units, so 139 + 2 is refused and 138 + 2 accepted.
    const Case cases[] = {
        {hundred, QString(40, QLatin1Char('b')), true},
        {hundred, QString(41, QLatin1Char('b')), false},
        // Lengths are UTF-16 units: a note outside the basic plane counts twice.
        {QString(139, QLatin1Char('a')), QStringLiteral("\U0001F3B5"), false},
        {QString(138, QLatin1Char('a')), QStringLiteral("\U0001F3B5"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.size() << " + " << c.paste.size());
        field.setText(c.before);
        field.end(false);
        QApplication::clipboard()->setText(c.paste);
        field.paste();
        // A refused paste leaves the 100 characters that were there, not the first 140 of the
        // joined text.
        EXPECT_EQ(field.text(), c.accepted ? c.before + c.paste : c.before);
    }
    QString object;
    // Text passes through the conversions unchanged in both directions, and the error argument may
    // be null.
    EXPECT_TRUE(formatter.getObjectValue(&object, QStringLiteral("text"), nullptr));
    EXPECT_EQ(object, QStringLiteral("text"));
    EXPECT_EQ(formatter.stringForObjectValue(QStringLiteral("text")), QStringLiteral("text"));
    EXPECT_TRUE(formatter.attributedStringForObjectValue(QStringLiteral("text")).isEmpty());
}

TEST(HyperlinkFromString, LinksTheWholeTextInBlueUnderlined)
{
    const QUrl url(QStringLiteral("http://127.0.0.1/artist?name=a%20b&x=1"));
    QTextDocument document;
    // Without escaping, <Jerry> would be taken for a tag and vanish from the plain text. The & in
    // the URL has to survive its trip through the href attribute in the same way.
    document.setHtml(hyperlinkFromString(QStringLiteral("Tom & <Jerry>"), url));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("Tom & <Jerry>"));
    const QTextBlock block = document.firstBlock();
    int fragments = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        EXPECT_TRUE(format.isAnchor());
        EXPECT_EQ(QUrl(format.anchorHref()), url);
        EXPECT_EQ(format.foreground().color(), QColor(Qt::blue));
        EXPECT_TRUE(format.fontUnderline());
        ++fragments;
    }
    // A single fragment means one format from the first character to the last. The count also
    // guards the loop above, whose checks would not run at all for an empty block.
    EXPECT_EQ(fragments, 1);
}
