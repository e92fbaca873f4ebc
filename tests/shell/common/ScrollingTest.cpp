/*
 * Checks the geometry and timing of the scrolling widgets: how a CenteringClipView places its
 * document, when scrollers appear, and how a ZRScroller draws its knob and fades it. The clip view
 * tests compare bounds() with origins worked out by hand, where a negative origin means the
 * document is centred in a larger view. The clip view also drives its surroundings, switching
 * scroll bars in a QAbstractScrollArea or scrollers in a ZRScrollView. The scroller tests follow
 * animationStep(), which goes to 10 on activity and counts down to 0 while the event loop runs, so
 * they depend on real time and allow some margin.
 */
#include "shell/common/CenteringClipView.h"
#include "shell/common/ZRScrollView.h"
#include "shell/common/ZRScroller.h"

#include "support/Artifacts.h"
#include "support/PrivateDisplay.h"
#include "support/Wait.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;
using lumora::test::waitUntil;

namespace {

// The widget is returned without a parent; callers pass it straight to setDocumentView.
QWidget* document(const QSize& size)
{
    auto* view = new QWidget;
    view->resize(size);
    return view;
}

// Detects the infinities and NaNs that a division by a zero document size would produce.
bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

TEST(CenteringClipView, CentresSmallerDocumentsAndConstrainsLargerOnes)
{
    struct Case {
        QSize document;
        QPointF proposed;
        QPointF origin;
        bool copies;
    };
    // The clip is 200 by 100. An axis shorter than the clip ignores the proposed point and is
    // centred: 100 by 50 gives (100 - 200) / 2 = -50 and (50 - 100) / 2 = -25. A longer axis is
    // clamped between 0 and document minus clip, so 1000 becomes 400 - 200 = 200 and -40 becomes
    // 0. The axes are independent, as the 400 by 50 row shows, but copying on scroll is expected
    // just where the document exceeds the clip on both.
    const Case cases[] = {
        {{100, 50}, {30, 30}, {-50, -25}, false},
        {{400, 300}, {1000, 1000}, {200, 200}, true},
        {{400, 300}, {-40, 10}, {0, 10}, true},
        {{400, 50}, {120, 0}, {120, -25}, false},
        // Halves round away from zero: (101 - 200) / 2 = -49.5.
        {{101, 100}, {0, 0}, {-50, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.document.width() << "x" << c.document.height());
        CenteringClipView clip(QRect(0, 0, 200, 100));
        clip.setDocumentView(document(c.document));
        clip.scrollToPoint(c.proposed);
        EXPECT_EQ(clip.bounds().topLeft(), c.origin);
        // The document moves opposite to the origin: an origin of (-50, -25) puts it at (50, 25)
        // inside the clip.
        EXPECT_EQ(clip.documentView()->pos(), (-c.origin).toPoint());
        EXPECT_EQ(clip.copiesOnScroll(), c.copies);
    }
}

TEST(CenteringClipView, KeepsTheCentrePointAcrossResizes)
{
    CenteringClipView clip(QRect(0, 0, 200, 100));
    clip.setDocumentView(document({1000, 1000}));
    clip.show();
    clip.scrollToPoint({400, 300});
    // The view point is the visible centre as a fraction of the document: (400 + 100) / 1000 = 0.5
    // and (300 + 50) / 1000 = 0.35.
    EXPECT_EQ(clip.viewPoint(), QPointF(0.5, 0.35));
    clip.resize(300, 200);
    // The centre (500, 350) stays put while the clip grows, so the origin becomes 500 - 150 = 350
    // and 350 - 100 = 250.
    EXPECT_EQ(clip.bounds(), QRectF(350, 250, 300, 200));
    EXPECT_EQ(clip.bounds().center(), QPointF(500, 350));
    // Near the edge the document's end wins.
    clip.scrollToPoint({5000, 0});
    EXPECT_EQ(clip.bounds().right(), 1000);
    // The old centre is 700 + 150 = 850. Keeping it would need an origin of 600 and show up to
    // 1100, past the document's end, so the origin is clamped to 500 and the centre moves to 750.
    clip.resize(500, 200);
    EXPECT_EQ(clip.bounds().right(), 1000);
    EXPECT_EQ(clip.bounds().center().x(), 750);

    // A document of no size gives nothing to divide by.
    clip.setDocumentView(document({0, 0}));
    EXPECT_TRUE(finite(clip.viewPoint()));
    // An empty document is centred like any small one: (0 - 500) / 2 = -250 and (0 - 200) / 2 =
    // -100.
    EXPECT_EQ(clip.bounds().topLeft(), QPointF(-250, -100));
    // Growing from zero size is the risky step, since a view point taken from the empty document
    // carries over into the new origin. At 600 by 600 the document exceeds the clip on both axes,
    // so a negative origin would be wrong.
    clip.documentView()->resize(600, 600);
    EXPECT_TRUE(finite(clip.viewPoint()));
    EXPECT_TRUE(finite(clip.bounds().topLeft()));
    EXPECT_GE(clip.bounds().x(), 0);
}

TEST(CenteringClipView, ShowsOnlyTheScrollersTheDocumentNeeds)
{
    struct Case {
        QSize document;
        bool horizontal;
        bool vertical;
    };
    QAbstractScrollArea probe;
    // The scroll bar thickness depends on the style, so the boundary rows are computed from it.
    // With a thickness of 16, for example, the vertical bar leaves 184 pixels: a document 185 wide
    // needs the horizontal bar too, while one 184 wide just fits.
    const int w = probe.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &probe);
    const Case legacy[] = {
        {{100, 100}, false, false},
        {{400, 100}, true, false},
        {{100, 400}, false, true},
        {{400, 400}, true, true},
        // Taller than the view and too wide to leave room for a vertical scroller beside it.
        {{200 - w + 1, 400}, true, true},
        {{200 - w, 400}, false, true},
    };
    for (const Case& c : legacy) {
        SCOPED_TRACE(testing::Message() << "legacy " << c.document.width() << "x" << c.document.height());
        QAbstractScrollArea area;
        // Without a frame the viewport has the full 200 by 150 to start with, which the boundary
        // widths rely on.
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* clip = new CenteringClipView;
        area.setViewport(clip);
        area.resize(200, 150);
        area.show();
        clip->setDocumentView(document(c.document));
        EXPECT_EQ(clip->hasHScroll(), c.horizontal);
        EXPECT_EQ(clip->hasVScroll(), c.vertical);
        EXPECT_EQ(area.horizontalScrollBarPolicy(), c.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(area.verticalScrollBarPolicy(), c.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // The scroll bars reflect the position: dragging one scrolls the document.
        if (c.vertical) {
            // The clip height is read after the bars have appeared, so a horizontal bar lengthens
            // the range. A 100 by 400 document gives 400 - 150 = 250, and a 400 by 400 one gives
            // that plus the bar's thickness.
            EXPECT_EQ(area.verticalScrollBar()->maximum(), c.document.height() - clip->height());
            area.verticalScrollBar()->setValue(40);
            EXPECT_EQ(clip->bounds().y(), 40);
            // The link is checked in the other direction with a different value, so a bar still
            // holding 40 would be noticed.
            clip->scrollToPoint({0, 60});
            EXPECT_EQ(area.verticalScrollBar()->value(), 60);
        }
        // Shrinking the document again takes the scrollers away.
        clip->documentView()->resize(50, 50);
        EXPECT_FALSE(clip->hasHScroll() || clip->hasVScroll());
        EXPECT_FALSE(clip->copiesOnScroll());
    }

    // Overlay scrollers take no room, so the same document needs only the vertical one.
    ZRScrollView overlay;
    auto* clip = new CenteringClipView;
    overlay.setContentView(clip);
    overlay.resize(200, 150);
    overlay.show();
    clip->setDocumentView(document({200 - w + 1, 400}));
    EXPECT_FALSE(clip->hasHScroll());
    EXPECT_TRUE(clip->hasVScroll());
    EXPECT_TRUE(overlay.hasVerticalScroller());
}

TEST(ZRScrollView, LaysOneScrollerOverTheContent)
{
    struct Case {
        QSize size;
        Qt::Orientation orientation;
        QRect frame;
    };
    // Both scrollers are requested each time and the shape of the view decides which is expected:
    // vertical when it is taller than wide, otherwise horizontal, including the square. The strip
    // is 15 thick at the far edge, so it starts at 100 - 15 = 85 or 200 - 15 = 185, and the
    // content keeps the full size beneath it.
    const Case cases[] = {
        {{100, 300}, Qt::Vertical, {85, 0, 15, 300}},
        {{300, 100}, Qt::Horizontal, {0, 85, 300, 15}},
        {{200, 200}, Qt::Horizontal, {0, 185, 200, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        ZRScrollView view;
        auto* content = new CenteringClipView;
        view.setContentView(content);
        view.setHasHorizontalScroller(true);
        view.setHasVerticalScroller(true);
        view.resize(c.size);
        view.show();
        ZRScroller* scroller = c.orientation == Qt::Vertical ? view.verticalScroller() : view.horizontalScroller();
        EXPECT_EQ(content->geometry(), QRect(QPoint(0, 0), c.size));
        EXPECT_EQ(scroller->geometry(), c.frame);
        EXPECT_EQ(scroller->parentWidget(), &view);
        EXPECT_TRUE(scroller->isVisible());
        // Over the content: the scroller is what a point of its frame hits.
        EXPECT_EQ(view.childAt(c.frame.center()), scroller);
    }
}

TEST(ZRScroller, KnobsAreThinRoundedAndHalfTransparent)
{
    struct Case {
        Qt::Orientation orientation;
        QSize size;
        double white;
    };
    const Case cases[] = {
        {Qt::Vertical, {15, 200}, 0.0},
        {Qt::Horizontal, {200, 15}, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation == Qt::Vertical ? "vertical" : "horizontal");
        ZRScroller scroller(c.orientation);
        scroller.resize(c.size);
        // The visible share is page / (range + page) = 100 / 400, so the knob takes 50 of the 200
        // pixel track. At value 0.5 it starts at half of the remaining 150, which is 75.
        scroller.setRange(0, 300);
        scroller.setPageStep(100);
        scroller.setFloatValue(0.5f);
        EXPECT_EQ(scroller.animationStep(), 10);
        EXPECT_DOUBLE_EQ(scroller.knobAlpha(), 0.5);
        // Comparing rgba() values compares the colours after rounding to 8 bits per channel, which
        // avoids differences in the stored precision.
        EXPECT_EQ(scroller.knobColor().rgba(), QColor::fromRgbF(float(c.white), float(c.white), float(c.white), 0.5f).rgba());
        const QRectF knob = scroller.knobRect();
        const bool vertical = c.orientation == Qt::Vertical;
        EXPECT_EQ(vertical ? knob.x() : knob.y(), 6);
        EXPECT_EQ(vertical ? knob.width() : knob.height(), 6);
        EXPECT_DOUBLE_EQ(vertical ? knob.height() : knob.width(), 50); // a quarter of the track
        EXPECT_DOUBLE_EQ(vertical ? knob.y() : knob.x(), 75);          // halfway along the rest

        QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // DrawChildren alone leaves out the window background, so the white fill remains wherever
        // the scroller itself paints nothing.
        scroller.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QPoint middle = knob.center().toPoint();
        // A black knob gives 1 - 0.5 * 1 = 0.5 and the 0.75 grey one gives 1 - 0.5 * 0.25 = 0.875.
        // The tolerance below covers 8-bit rounding.
        const double expected = 1.0 - 0.5 * (1.0 - c.white); // the knob over white
        EXPECT_NEAR(image.pixelColor(middle).redF(), expected, 0.01);
        EXPECT_EQ(image.pixelColor(vertical ? QPoint(2, middle.y()) : QPoint(middle.x(), 2)), QColor(Qt::white)); // no track
        test::saveArtifact(image.scaled(c.size * 2), vertical ? QStringLiteral("scroller-vertical-knob")
                                                              : QStringLiteral("scroller-horizontal-knob"));
    }
}

TEST(ZRScroller, ShowsOnActivityThenFadesAfterHalfASecond)
{
    ZRScroller scroller(Qt::Vertical);
    scroller.resize(15, 200);
    scroller.setRange(0, 100);
    EXPECT_EQ(scroller.animationStep(), 0);

    // The first value always counts as activity, whatever it is.
    scroller.setFloatValue(0.0f);
    EXPECT_EQ(scroller.animationStep(), 10);
    QElapsedTimer clock;
    clock.start();
    QList<int> steps{10};
    // Polling in slices of about 5 ms is much finer than the 30 ms steps, so each value can be
    // recorded once as it changes. The 3 second limit ends the loop if the fade stalls, and the
    // comparison of the list then fails.
    while (clock.elapsed() < 3000 && steps.last() != 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const int step = scroller.animationStep();
        if (step != steps.last()) {
            steps.append(step);
            if (steps.size() == 2) {
                // The second entry is the first drop from 10. The bound is 20 ms short of the half
                // second to allow for timer inaccuracy.
                EXPECT_GE(clock.elapsed(), 480); // held for half a second first
            }
        }
    }
    // One step at a time, down to nothing; the fade takes about 10 x 0.03 s.
    EXPECT_EQ(steps, (QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // Nine intervals lie between the first drop to 9 and the final 0, so the minimum is 480 + 270
    // - 20 = 730 ms.
    EXPECT_GE(clock.elapsed(), 480 + 9 * 30 - 20);

    // The same value again is no activity; a new one is, and so is a flash.
    scroller.setFloatValue(0.0f);
    EXPECT_EQ(scroller.animationStep(), 0);
    scroller.setFloatValue(0.3f);
    EXPECT_EQ(scroller.animationStep(), 10);
    ASSERT_TRUE(waitUntil([&] { return scroller.animationStep() == 0; }, 3000));
    scroller.showScroller();
    EXPECT_EQ(scroller.animationStep(), 10);
    // Further activity restarts the half second.
    test::spin(300);
    // The two pauses add up to 600 ms, longer than the hold, so the knob can still be at 10
    // afterwards only if this call restarted the wait.
    scroller.showScroller();
    test::spin(300);
    EXPECT_EQ(scroller.animationStep(), 10);
    ASSERT_TRUE(waitUntil([&] { return scroller.animationStep() == 0; }, 3000));
    // Several step intervals pass here, so a timer still running after the fade would have a
    // chance to change the value.
    test::spin(100);
    EXPECT_EQ(scroller.animationStep(), 0);
}

TEST(ZRScroller, PointerInsideHoldsTheKnobUntilAnEarlierFadeIsDue)
{
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    QWidget window;
    window.resize(100, 200);
    auto* scroller = new ZRScroller(Qt::Vertical, &window);
    scroller->setGeometry(85, 0, 15, 200);
    scroller->setRange(0, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto enter = [&] {
        // The scroller starts at x = 85, so its local point (5, 5) is (90, 5) in the window.
        // sendEvent delivers synchronously, which lets the step be checked straight after the
        // call.
        QEnterEvent event(QPointF(5, 5), QPointF(90, 5), scroller->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(scroller, &event);
    };
    auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(scroller, &event);
    };

    // Entering with nothing pending holds the knob for as long as the pointer stays.
    enter();
    EXPECT_EQ(scroller->animationStep(), 10);
    // An ordinary hold and fade would be over after roughly 800 ms, so a knob still at 10 after
    // 900 ms is really being held.
    test::spin(900);
    EXPECT_EQ(scroller->animationStep(), 10);
    // Leaving is activity: the fade follows half a second later.
    leave();
    test::spin(300);
    EXPECT_EQ(scroller->animationStep(), 10);
    ASSERT_TRUE(waitUntil([&] { return scroller->animationStep() == 0; }, 3000));

    // With a fade already due from earlier activity, entering does not cancel it.
    scroller->showScroller();
    // This pause is well inside the half second, so the fade is still pending when the pointer
    // enters.
    test::spin(100);
    enter();
    ASSERT_TRUE(waitUntil([&] { return scroller->animationStep() == 0; }, 3000));

    // Moving over the scroller is activity too.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 50), scroller->mapToGlobal(QPointF(5, 50)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // The knob has just faded to 0 and no leave event was sent, so the return to 10 comes from the
    // move alone.
    QApplication::sendEvent(scroller, &move);
    EXPECT_EQ(scroller->animationStep(), 10);
}
