/*
 * Converts between a scroll position and a map offset, which run in opposite directions, and pins
 * the arithmetic with a fake sibling. The sibling holds a frame, offset and zoom; when its frame
 * is set it notifies the scroll view, which works out its document size and clip offset, and a
 * scroll or drag then writes a new offset back. Since only the frame setter notifies, a test sets
 * offset and zoom before it. The later tests put the real map view in its host and check stacking,
 * replacement, wheel input and the grabbed picture.
 */
#include "graph/views/LMGraphView.h"
#include "graph/views/LMOverlayScrollView.h"
#include "graph/views/LMOverlaySiblingView.h"
#include "graph/views/LMScrollableGraphView.h"

#include "support/Wait.h"

#include "graph/gl/GLTestSupport.h"
#include "graph/model/LMGraph.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// A sibling that only records what the overlay does to it.
class FakeSibling : public LMOverlaySiblingView {
public:
    QRectF contentFrame() const override { return frame; }
    void setContentFrame(const QRectF& f) override
    {
        // Stored before the observers are told, because they read the frame back through
        // contentFrame().
        frame = f;
        notifyContentFrameObservers();
    }
    QPointF contentOffset() const override { return offset; }
    // Takes effect at once whatever the flag says, and notifies nobody, so a write from the scroll
    // view does not come back to it as a refresh.
    void setContentOffset(QPointF o, bool) override { offset = o; }
    float zoomScale() const override { return zoom; }
    void magnify(double m, QPointF) override { magnification += m; }

    QRectF frame{0, 0, 0, 0};
    QPointF offset{0, 0};
    float zoom = 1.0f;
    double magnification = 0;
};

struct OverlayFixture {
    OverlayFixture()
    {
        scroll.resize(800, 600);
        scroll.setSiblingView(&sibling);
    }
    // Detaches while both members are still alive; the destructor body runs before either is
    // destroyed.
    ~OverlayFixture() { scroll.setSiblingView(nullptr); }
    FakeSibling sibling;
    LMOverlayScrollView scroll;
};

} // namespace

TEST(LMOverlayScrollView, ScrollRangeFromContentFrameOffsetAndZoom)
{
    struct Case {
        QRectF frame;
        QPointF offset;
        float zoom;
        QPointF clipOffset;
        // Both sizes include the 800 x 600 view itself. A map that fits exactly still gets one
        // unit of room, hence 801 x 601. In the last row the frame begins 1000 to the right, so
        // 800 + 1000 = 1800 wide with the clip at 0.
        QSizeF document;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0}, 1.0f, {800, 600}, {1600, 1200}},
        {{0, 0, 800, 600}, {0, 0}, 1.0f, {0, 0}, {801, 601}},
        // Content twice the view, shifted half off to the left and top by the offset.
        {{0, 0, 1600, 1200}, {-400, -300}, 1.0f, {400, 300}, {1600, 1200}},
        // The same frame at zoom 0.5 fits exactly.
        {{0, 0, 1600, 1200}, {0, 0}, 0.5f, {0, 0}, {801, 601}},
        // Content to the right of the view: room to scroll it in from the right.
        {{1000, 0, 100, 600}, {0, 0}, 1.0f, {0, 0}, {1800, 601}},
    };
    for (const Case& c : cases) {
        // A new pair for each row, so no clip position carries over from the row before.
        OverlayFixture f;
        f.sibling.offset = c.offset;
        f.sibling.zoom = c.zoom;
        f.sibling.setContentFrame(c.frame);
        EXPECT_EQ(f.scroll.contentOffset(), c.clipOffset) << c.frame.x() << "," << c.frame.width();
        EXPECT_EQ(f.scroll.contentSize(), c.document) << c.frame.x() << "," << c.frame.width();
        EXPECT_EQ(f.sibling.offset, c.offset); // refreshing never moves the map
    }
}

TEST(LMOverlayScrollView, ZeroZoomChangesNothing)
{
    OverlayFixture f;
    const QSizeF before = f.scroll.contentSize();
    const QPointF offset = f.scroll.contentOffset();
    // Writing the field is silent; the frame change on the next line is what makes the scroll view
    // look at the zero zoom.
    f.sibling.zoom = 0;
    f.sibling.setContentFrame(QRectF(0, 0, 5000, 5000));
    EXPECT_EQ(f.scroll.contentSize(), before);
    EXPECT_EQ(f.scroll.contentOffset(), offset);
}

TEST(LMOverlayScrollView, ScrollingAndDraggingMoveTheSibling)
{
    OverlayFixture f;
    // Content twice the view, half of it off to the left and top: room to scroll both ways.
    f.sibling.offset = QPointF(-400, -300);
    f.sibling.setContentFrame(QRectF(0, 0, 1600, 1200));
    ASSERT_EQ(f.scroll.contentOffset(), QPointF(400, 300));
    // Moving the clip right by 10 moves the map left by 10: -400 becomes -410. Below, moving it up
    // by 4 takes -300 to -296.
    f.scroll.setContentOffset(f.scroll.contentOffset() + QPointF(10, 0));
    EXPECT_EQ(f.sibling.offset, QPointF(-410, -300));
    f.scroll.setContentOffset(f.scroll.contentOffset() + QPointF(0, -4));
    EXPECT_EQ(f.sibling.offset, QPointF(-410, -296));

    // Dragging empty space by +5 moves the map with the pointer.
    f.scroll.show();
    QWidget* viewport = f.scroll.viewport();
    // The pointer goes from x 100 to 105, so the map's x rises from -410 to -405, the reverse of
    // what a scroll to the right does.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(viewport, QPoint(105, 100));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(105, 100));
    EXPECT_EQ(f.sibling.offset, QPointF(-405, -296));

    // A refresh after the user's scroll measures the next scroll from where it left the clip.
    f.sibling.setContentFrame(QRectF(0, 0, 1600, 1200));
    const QPointF mapOffset = f.sibling.offset;
    f.scroll.setContentOffset(f.scroll.contentOffset() + QPointF(3, 0));
    EXPECT_EQ(f.sibling.offset, mapOffset - QPointF(3, 0));
}

TEST(LMOverlayScrollView, RangeBoundsTheDrag)
{
    OverlayFixture f;
    // The document is 801 x 601 in an 800 x 600 view, so the clip can only lie between 0 and 1 on
    // each axis.
    f.sibling.setContentFrame(QRectF(0, 0, 800, 600)); // one unit of room
    f.scroll.setContentOffset(QPointF(-500, 0));
    EXPECT_EQ(f.scroll.contentOffset(), QPointF(0, 0));
    f.scroll.setContentOffset(QPointF(500, 500));
    EXPECT_EQ(f.scroll.contentOffset(), QPointF(1, 1));
    // The map follows the clamped clip and not the requested 500, otherwise the two would drift
    // apart at the edge.
    EXPECT_EQ(f.sibling.offset, QPointF(-1, -1));
}

TEST(LMScrollableGraphView, HostStacksScrollViewUnderGraphViewWithLabelInside)
{
    LMScrollableGraphView host;
    host.resize(640, 480);
    host.show();
    ASSERT_NE(host.graphView(), nullptr);
    ASSERT_NE(host.scrollView(), nullptr);
    // Qt keeps child widgets in stacking order, so a lower index means further back.
    const QObjectList children = host.children();
    const auto indexOf = [&](QObject* o) { return children.indexOf(o); };
    EXPECT_LT(indexOf(host.scrollView()), indexOf(host.graphView())); // back to front
    EXPECT_EQ(host.fpsLabel()->parentWidget(), host.graphView());
    EXPECT_EQ(host.graphView()->fpsLabel(), host.fpsLabel());
    EXPECT_EQ(host.scrollView()->siblingView(), host.graphView());
    EXPECT_EQ(host.graphView()->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(host.scrollView()->geometry(), QRect(0, 0, 640, 480));

    host.resize(700, 500);
    EXPECT_EQ(host.graphView()->geometry(), QRect(0, 0, 700, 500));

    LMGraphView* same = host.graphView();
    host.setGraphView(same); // nothing
    EXPECT_EQ(host.graphView(), same);
    EXPECT_EQ(host.scrollView()->siblingView(), same);

    // Removing the map view must also clear the scroll view's sibling, which would otherwise point
    // at a view the host no longer has.
    host.setGraphView(nullptr);
    EXPECT_EQ(host.graphView(), nullptr);
    EXPECT_EQ(host.scrollView()->siblingView(), nullptr);

    host.setGraphView(new LMGraphView);
    EXPECT_EQ(host.scrollView()->siblingView(), host.graphView());
    // The label has to outlive the step without a map view in order to move into the new one.
    EXPECT_EQ(host.fpsLabel()->parentWidget(), host.graphView());
}

TEST(LMScrollableGraphView, WheelOverEmptyMapScrollsIt)
{
    LMScrollableGraphView host;
    host.resize(640, 480);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    LMGraphView* view = host.graphView();
    // Done before the offset is read, so that a shift caused by the refresh cannot pass for the
    // wheel's effect.
    view->updateContentFrame();
    const QPointF before = view->contentOffset();
    QWheelEvent wheel(QPointF(300, 200), view->mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers synchronously and leaves ownership with the caller, so the event can live
    // on the stack and the result can be checked at once.
    QCoreApplication::sendEvent(view, &wheel);
    EXPECT_NE(view->contentOffset(), before);

    // Ctrl+wheel zooms instead.
    const float zoom = view->zoomScale();
    QWheelEvent zoomOut(QPointF(300, 200), view->mapToGlobal(QPointF(300, 200)), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &zoomOut);
    EXPECT_LT(view->zoomScale(), zoom);
}

TEST(LMScrollableGraphView, GrabShowsTheMapUnderOverlayWidgets)
{
    LMScrollableGraphView host;
    host.resize(480, 320);
    auto graph = std::make_shared<LMGraph>();
    LMGraphView* view = host.graphView();
    view->setGraph(graph);
    view->setBackgroundColor(QColor(179, 179, 179));
    {
        // Nodes, edge and positions change under the map's lock, which the closing brace releases
        // before the window is shown and drawn.
        LMGraphView::MapLocker lock(*view);
        const LMGraphNodePtr a = graph->addNodeWithName(QStringLiteral("Miles Davis"));
        const LMGraphNodePtr b = graph->addNodeWithName(QStringLiteral("John Coltrane"));
        graph->addEdgeWithSourceNode(a, b);
        view->setPositionOfNode(a, QPointF(140, 160));
        view->setPositionOfNode(b, QPointF(340, 160));
    }
    auto* button = new QPushButton(QStringLiteral("Zoom In"), &host);
    button->setGeometry(380, 270, 90, 30);
    button->raise();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    view->drawView();
    QImage shot;
    // Grabs again until the first node's position shows the node. The bare background cannot
    // satisfy this: its blue is 179, which is 19 away from 160, and the limit is 10.
    ASSERT_TRUE(waitUntil([&] {
        shot = host.grab().toImage();
        return qAbs(shot.pixelColor(140, 160).blue() - 160) < 10;
    }));
    saveArtifact(shot, QStringLiteral("scrollable-graph-view"));
    EXPECT_TRUE(near(shot.pixelColor(20, 300), QColor(179, 179, 179))); // map background
    // The point is the middle of the button, which spans x 380 to 470 and y 270 to 300.
    EXPECT_FALSE(near(shot.pixelColor(425, 285), QColor(179, 179, 179))); // the button above it
}
