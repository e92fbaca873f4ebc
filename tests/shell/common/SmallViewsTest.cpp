/*
 * Checks the small widgets of the shell by their visible effect: the pixels they paint, the events
 * they take or hand back, and the opacity they report. Painting is judged through render(), which
 * puts a widget on a stage of a chosen colour, so a pixel the widget leaves unpainted shows that
 * colour. Mouse, wheel and hover input is sent straight to the widgets, without moving the real
 * pointer. The hover test at the end also needs a window that is really active.
 */
#include "shell/common/BlackButton.h"
#include "shell/common/ClearButton.h"
#include "shell/common/ColoredView.h"
#include "shell/common/DividerView.h"
#include "shell/common/NSScrollViewSansScrolling.h"
#include "shell/common/NSTableViewTransparent.h"
#include "shell/common/NSTextFieldDisabled.h"
#include "shell/common/NSTextFieldHyperlink.h"
#include "shell/common/RoundedBox.h"

#include "support/PrivateDisplay.h"
#include "support/ShownText.h"
#include "support/RecordingUrlOpener.h"
#include "support/Wait.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// The widget gets a 10 pixel margin on the stage and just its own rectangle is grabbed, so pixel
// (0, 0) of the result is the widget's top left corner. Transparent parts come out in the backdrop
// colour.
QImage render(QWidget* widget, const QColor& backdrop = Qt::red)
{
    QWidget stage;
    stage.resize(widget->size() + QSize(20, 20));
    QPalette palette = stage.palette();
    palette.setColor(QPalette::Window, backdrop);
    stage.setPalette(palette);
    stage.setAutoFillBackground(true);
    widget->setParent(&stage);
    widget->move(10, 10);
    widget->show();
    QImage image = stage.grab(QRect(10, 10, widget->width(), widget->height())).toImage();
    // The stage would delete the widget as its child on leaving scope, and the callers pass
    // objects that live on their stack. Losing the parent also hides the widget, which show()
    // above undoes on the next call.
    widget->setParent(nullptr);
    return image;
}

} // namespace

TEST(SmallViews, FillsAndFacesAreTheDesignedColours)
{
    ColoredView colored(QRect(0, 0, 30, 20));
    EXPECT_EQ(colored.backgroundColor(), QColor(Qt::black));
    colored.setBackgroundColor(QColor(10, 200, 30));
    EXPECT_EQ(render(&colored).pixelColor(15, 10), QColor(10, 200, 30));

    BlackButton tab(QRect(0, 0, 100, 34));
    tab.setText(QStringLiteral("Favorites"));
    EXPECT_EQ(tab.cursor().shape(), Qt::PointingHandCursor);
    QImage face = render(&tab);
    // QColor keeps 16 bits for a channel and an image pixel 8, so 0.3 would not compare equal
    // directly; rgb() brings both sides to 8 bits.
    EXPECT_EQ(face.pixelColor(3, 3).rgb(), QColor::fromRgbF(0.3f, 0.3f, 0.3f).rgb());
    // The white title sits in the band 7 to 27 from the top.
    int whiteInBand = 0;
    // The face has a lightness of about 76, so with the threshold at 200 just the bright core of
    // the letters counts. More than 20 such pixels prove that a title was drawn without tying the
    // test to the shapes of a font.
    int whiteOutside = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const bool white = face.pixelColor(x, y).lightness() > 200;
            (y >= 7 && y < 27 ? whiteInBand : whiteOutside) += white ? 1 : 0;
        }
    }
    EXPECT_GT(whiteInBand, 20);
    EXPECT_EQ(whiteOutside, 0);
    tab.setSelected(true);
    EXPECT_EQ(render(&tab).pixelColor(3, 3), QColor(Qt::black));

    ClearButton clear(QRect(0, 0, 20, 20));
    EXPECT_EQ(render(&clear).pixelColor(10, 10), QColor(170, 170, 170));
    QTest::mousePress(&clear, Qt::LeftButton);
    EXPECT_EQ(clear.alphaValue(), 0.8);
    QTest::mouseRelease(&clear, Qt::LeftButton);
    EXPECT_EQ(clear.alphaValue(), 1.0);

    RoundedBox box(QRect(0, 0, 60, 40));
    const QImage boxImage = render(&box, Qt::white);
    EXPECT_EQ(boxImage.pixelColor(30, 20).rgb(), QColor::fromRgbF(0.1f, 0.1f, 0.1f).rgb());
    EXPECT_EQ(boxImage.pixelColor(0, 0), QColor(Qt::white)); // outside the rim and its corner
    // Accepting 0.15 to 0.25 leaves room for smoothing at the edge, yet still rules out the 0.1 of
    // the fill.
    const QColor rim = boxImage.pixelColor(30, 1);
    EXPECT_NEAR(rim.redF(), 0.2, 0.05);

    DividerView divider;
    divider.resize(50, 6);
    const QImage rule = render(&divider, Qt::black);
    EXPECT_EQ(rule.pixelColor(25, 0), QColor(Qt::black));
    EXPECT_NEAR(rule.pixelColor(25, 5).redF(), 0.4, 0.02);
    EXPECT_NEAR(rule.pixelColor(0, 5).redF(), 0.4, 0.02); // runs past both ends
}

TEST(SmallViews, PassThroughViews)
{
    // A disabled label is not hit: a press over it reaches what is behind.
    QWidget parent;
    parent.resize(100, 40);
    auto* label = new NSTextFieldDisabled(&parent);
    label->setText(QStringLiteral("caption"));
    label->setGeometry(0, 0, 100, 40);
    EXPECT_EQ(parent.childAt(10, 10), nullptr);

    // A table without a background of its own.
    NSTableViewTransparent table;
    EXPECT_FALSE(table.isOpaque());
    QStandardItemModel model(1, 1);
    table.setModel(&model);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.resize(200, 150);
    // The single cell sits at the top left, so this point near the opposite corner shows what the
    // table paints where it has no content.
    EXPECT_EQ(render(&table, QColor(0, 0, 255)).pixelColor(180, 130).rgb(), qRgb(0, 0, 255));

    // The wheel over a sans-scrolling list scrolls the page around it.
    QScrollArea page;
    page.resize(200, 200);
    auto* pageContent = new QWidget;
    pageContent->resize(200, 1000);
    auto* list = new NSScrollViewSansScrolling(pageContent);
    list->setGeometry(0, 0, 200, 150);
    auto* listContent = new QWidget;
    // The content is 800 high in a list of 150, so there is room to scroll: a bar still at 0 after
    // the wheel means that the list declined it.
    listContent->resize(200, 800);
    list->setWidget(listContent);
    page.setWidget(pageContent);
    page.show();
    QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    // Handed back unaccepted: a wheel from the window system goes on to the page.
    EXPECT_FALSE(wheel.isAccepted());
    // Qt does not pass a wheel event sent by hand on to the parent widget, so the page is given a
    // second one directly. An angle of -120 is one notch downwards.
    QWheelEvent again(QPointF(50, 50), page.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page.viewport(), &again);
    EXPECT_GT(page.verticalScrollBar()->value(), 0);
}

// Labels that hold text from a service show it as it is.
TEST(SmallViews, DisabledTextFieldsShowTextAsItIs)
{
    NSTextFieldDisabled label;
    label.setText(test::markupLikeName());
    // The format goes along with the text, because the same string can come out as written or as
    // markup depending on it.
    EXPECT_EQ(test::shownText(label.text(), label.textFormat()), test::markupLikeName());
}

TEST(SmallViews, HyperlinkOpensItsEscapedUrl)
{
    // The link is not told about the opener, yet its URL ends up there, so the opener has to exist
    // before the press.
    test::RecordingUrlOpener opener;
    NSTextFieldHyperlink link(QRect(0, 0, 200, 20), Qt::white, QStringLiteral("Visit the site"),
                              QStringLiteral("http://127.0.0.1/a b/ä?q=1&r=x y#top"));
    // Spaces become %20 in path and query, and ä becomes its two UTF-8 bytes C3 A4, while ?, &, =
    // and # keep their roles as separators.
    EXPECT_EQ(link.url().toString(QUrl::FullyEncoded), QStringLiteral("http://127.0.0.1/a%20b/%C3%A4?q=1&r=x%20y#top"));
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link.text().contains(QStringLiteral("Visit the site")));
    QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first(), link.url());
}

TEST(BlackButton, DimsUnderThePointerOnlyInTheKeyWindow)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    QWidget window;
    window.resize(200, 60);
    auto* tab = new BlackButton(QRect(10, 10, 100, 34), &window);
    window.show();
    auto enter = [&] {
        // The tab stands at (10, 10) in the window, so its local point (5, 5) is (15, 15) there.
        QEnterEvent event(QPointF(5, 5), QPointF(15, 15), tab->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(tab, &event);
    };
    auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(tab, &event);
    };
    enter();
    EXPECT_EQ(tab->alphaValue(), 1.0); // not the key window yet
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    enter();
    EXPECT_EQ(tab->alphaValue(), 0.9);
    leave();
    EXPECT_EQ(tab->alphaValue(), 1.0);
    // The same enter event that gave 0.9 a moment ago must leave a selected tab at full opacity.
    tab->setSelected(true);
    enter();
    EXPECT_EQ(tab->alphaValue(), 1.0);
}
