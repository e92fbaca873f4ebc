/*
 * Checks the label factory, the font lookup and the autoresizing rules that place widgets when
 * their parent changes size. The resizing arithmetic is tested first as a plain calculation on
 * rectangles, then through real widgets that are resized and shown. A flipped parent counts y from
 * the top. In an unflipped one the masks are read as if y ran from the bottom, although widget
 * geometry itself is still measured from the top.
 */
#include "shell/common/Autoresizing.h"
#include "shell/common/ColoredView.h"
#include "shell/common/Fonts.h"
#include "shell/common/TextFieldStaticCreation.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace lumora;

// The label has to look like bare text on its parent: no frame, no fill, no focus and no selecting
// with the mouse.
TEST(LabelFactory, MakesAReadOnlyLabelWithTheGivenLook)
{
    QWidget parent;
    parent.resize(200, 100);
    const QFont font = Fonts::boldSystemFont(11);
    QLabel* label = initStaticWithFrame(QRect(5, 6, 70, 20), Qt::white, font, 0, &parent);
    EXPECT_EQ(label->parentWidget(), &parent);
    EXPECT_EQ(label->geometry(), QRect(5, 6, 70, 20));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_FALSE(label->autoFillBackground());
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(label->font(), font);
    EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
    // The 0 given to the factory is the autoresizing mask and has to come back unchanged.
    EXPECT_EQ(Autoresizing::autoresizingMask(label), 0u);
}

// A size has to come back exactly as given, 12.7 included, so rounding to whole sizes would be
// caught.
TEST(Fonts, DesignSizesAreScreenPixels)
{
    for (double size : {8.0, 11.0, 12.7, 13.0, 15.0}) {
        QFont font = Fonts::systemFont(size);
        EXPECT_DOUBLE_EQ(Fonts::size(font), size);
        EXPECT_EQ(font.family(), QStringLiteral("Nimbus Sans"));
        // QFontInfo names the font that is really used, so this fails when the family is missing
        // and another stands in. Only the start is compared, as the resolved name may carry an
        // addition.
        EXPECT_TRUE(QFontInfo(font).family().startsWith(QStringLiteral("Nimbus Sans")));
    }
    EXPECT_TRUE(Fonts::font(QStringLiteral("Helvetica-Bold"), 12).bold());
    EXPECT_EQ(Fonts::familyFor(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(QFontInfo(Fonts::font(QStringLiteral("Georgia"), 12)).family().startsWith(QStringLiteral("Liberation Serif")));
}

// The parent grows by 100 x 60. Along each axis that growth goes to the flexible parts in
// proportion to their old sizes, and the fixed parts keep theirs.
TEST(Autoresizing, FlexibleMarginsAndSizesTakeUpTheChange)
{
    using A = Autoresizing;
    const QSizeF from(200, 100);
    const QSizeF to(300, 160);
    const QRectF frame(20, 10, 100, 30); // margins: left 20, right 80, top 10, bottom 60
    struct Case {
        unsigned mask;
        bool flipped;
        QRectF expected;
    };
    // With all four margins flexible, left 20 and right 80 share 100, so x becomes 20 + 20 = 40.
    // Top 10 and bottom 60 share 60, so y becomes about 18.57. With nothing flexible in an
    // unflipped parent the bottom margin of 60 stays, so y is 160 - 60 - 30 = 70.
    const Case cases[] = {
        // Nothing flexible: pinned to the left, and to the bottom of a bottom-left parent.
        {A::NotSizable, false, {20, 70, 100, 30}},
        {A::NotSizable, true, {20, 10, 100, 30}},
        {A::WidthSizable, true, {20, 10, 200, 30}},
        {A::MinXMargin, true, {120, 10, 100, 30}},
        // Shared in proportion: width 100 and right margin 80 split the 100 as 55.6 / 44.4.
        {A::WidthSizable | A::MaxXMargin, true, {20, 10, 100 + 100 * 100 / 180.0, 30}},
        // MinYMargin is the bottom margin unless the parent is flipped.
        {A::MinYMargin, false, {20, 10, 100, 30}},
        {A::MinYMargin, true, {20, 70, 100, 30}},
        {A::HeightSizable, false, {20, 10, 100, 90}},
        {A::MinXMargin | A::MaxXMargin | A::MinYMargin | A::MaxYMargin, true, {20 + 100 * 20 / 100.0, 10 + 60 * 10 / 70.0, 100, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << (c.flipped ? " flipped" : ""));
        const QRectF result = A::resizedFrame(frame, c.mask, from, to, c.flipped);
        EXPECT_NEAR(result.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(result.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(result.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(result.height(), c.expected.height(), 1e-9);
    }
}

// Runs the same rules through real widgets, with a flipped parent, a plain one and a label that
// gets its parent only after its mask was set.
TEST(Autoresizing, RelaysOutChildrenWhenTheParentResizes)
{
    ColoredView flipped(QRect(0, 0, 200, 100));
    QWidget* bar = new QWidget(&flipped);
    bar->setGeometry(0, 70, 200, 30);
    Autoresizing::setAutoresizingMask(bar, Autoresizing::WidthSizable | Autoresizing::MinYMargin);
    // A label made before it has a parent picks the parent up later.
    QLabel* label = initStaticWithFrame(QRect(150, 10, 40, 20), Qt::black, Fonts::systemFont(11), Autoresizing::MinXMargin);
    label->setParent(&flipped);
    QWidget plain;
    plain.resize(200, 100);
    QWidget* footer = new QWidget(&plain);
    footer->setGeometry(10, 80, 50, 20);
    Autoresizing::setAutoresizingMask(footer, Autoresizing::NotSizable);

    // A hidden parent hears of its new size when it is shown.
    flipped.resize(320, 140);
    plain.resize(200, 180);
    flipped.show();
    plain.show();
    // The flipped parent grew by 120 x 40. The bar gains the width and moves down to 70 + 40 =
    // 110, and the label moves right to 150 + 120 = 270. The footer keeps its bottom distance in
    // the plain parent, which grew by 80, so it goes from 80 to 160.
    EXPECT_EQ(bar->geometry(), QRect(0, 110, 320, 30));
    EXPECT_EQ(label->geometry(), QRect(270, 10, 40, 20));
    EXPECT_EQ(footer->geometry(), QRect(10, 160, 50, 20));

    // Many small steps do not drift.
    for (int w = 321; w <= 400; ++w) {
        flipped.resize(w, 140);
    }
    // Back to the earlier width after 80 steps of one pixel. Rounding that piled up from step to
    // step would leave the widgets beside their old places.
    flipped.resize(320, 140);
    EXPECT_EQ(bar->geometry(), QRect(0, 110, 320, 30));
    EXPECT_EQ(label->geometry(), QRect(270, 10, 40, 20));
}

// A child laid out with y counted from the bottom is converted to the top-down y of a flipped
// view: 80 - 5 - 20 = 55.
TEST(FlippedView, AwakeFromNibKeepsBottomLeftLayoutsInPlace)
{
    FlippedView view(QRect(0, 0, 100, 80));
    QWidget* child = new QWidget(&view);
    child->setGeometry(10, 5, 30, 20); // 5 above the bottom edge
    EXPECT_TRUE(view.isFlipped());
    view.awakeFromNib();
    EXPECT_EQ(child->geometry(), QRect(10, 55, 30, 20));
}
