/*
 * Drives a whole graph view and checks what comes out of it: zoom and offset, touches told to the
 * delegate, node positions, pixels and the number of frames drawn. The fixture ties a graph, a
 * view and a recording delegate together and puts nodes at known places, so that clicks and pixel
 * positions can be worked out by hand. Drawing tests run once for OpenGL and once for QPainter.
 * Where the render loop may be running, the graph is changed under a MapLocker. Things that should
 * happen are awaited with waitUntil; things that should not are given time with spin.
 */
#include "graph/gl/GLTestSupport.h"

#include "graph/gl/LMDisplayLink.h"
#include "graph/model/LMGraph.h"
#include "graph/views/LMGraphView.h"
#include "graph/views/LMGraphViewDelegate.h"

#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QTest>
#include <QWindow>

#include <functional>
#include <QtGui/qopengl.h>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

struct Touch {
    QString name;
    qint64 taps; // 0 for an alt touch
};

// Puts taps and alt touches into one list in the order they arrive, so a test can check the order
// between nodes as well as the counts. It keeps the node's name, which stays readable after the
// view is gone.
class RecordingDelegate : public LMGraphViewDelegate {
public:
    void graphViewNodeTouched(LMGraphView*, const LMGraphNodeViewPtr& view, qint64 tapCount) override
    {
        touches.push_back({view->node()->name(), tapCount});
    }
    void graphViewNodeAltTouched(LMGraphView*, const LMGraphNodeViewPtr& view) override
    {
        touches.push_back({view->node()->name(), 0});
    }
    std::vector<Touch> touches;
};

// Leaves the alt handler to the base class. The count would show an alt click that was passed on
// as an ordinary tap.
class TapOnlyDelegate : public LMGraphViewDelegate {
public:
    void graphViewNodeTouched(LMGraphView*, const LMGraphNodeViewPtr&, qint64) override { ++taps; }
    int taps = 0;
};

// A shown graph view with named nodes placed where the test says.
class LMGraphViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        graph = std::make_shared<LMGraph>();
        view = std::make_unique<LMGraphView>();
        view->resize(400, 300);
        view->setGraph(graph);
        view->setDelegate(&delegate);
        // A single tap is held back for this many milliseconds in case a second press follows. The
        // waits of 250 and 300 ms in the tests are chosen to outlast it.
        view->setDoubleClickIntervalForTesting(120);
    }
    // The view holds a plain pointer to the delegate, and the delegate is the later member, which
    // would be destroyed first. Dropping the view here keeps that pointer valid for as long as the
    // view lives.
    void TearDown() override { view.reset(); }

    // Adds and places the node under one lock, so no frame can be read in which the node exists
    // but hasn't yet been put at its position, which is the node's centre in layout units.
    LMGraphNodePtr addNode(const QString& name, QPointF at)
    {
        LMGraphView::MapLocker lock(*view);
        const LMGraphNodePtr node = graph->addNodeWithName(name);
        view->setPositionOfNode(node, at);
        return node;
    }
    // Through the window, as Qt delivers real input.
    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A widget has a window handle only once its native window exists, so the view must be
        // shown before this is called.
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, modifiers, at);
    }

    std::shared_ptr<LMGraph> graph;
    std::unique_ptr<LMGraphView> view;
    RecordingDelegate delegate;
};

using Renderer = EAGLView::Renderer;
const Renderer kRenderers[] = {Renderer::OpenGL, Renderer::Raster};

// Used for trace messages and artifact names, so it is meant for the two values in kRenderers;
// anything but Raster reads as opengl.
const char* rendererName(Renderer renderer)
{
    return renderer == Renderer::Raster ? "qpainter" : "opengl";
}

} // namespace

TEST(LMGraphViewZoom, SnapsToTheDefaultThenClamps)
{
    struct Case {
        float defaultScale;
        float requested;
        float expected;
    };
    // A request close to the default scale is pulled onto it: 0.97 and 1.04 become 1, while 0.94,
    // which is 0.06 away, stays. A default of -1 turns the pull off. Whatever is left is clamped
    // to the standing limits of 0.1 and 1.
    const Case cases[] = {
        {1.0f, 0.97f, 1.0f}, {1.0f, 0.94f, 0.94f}, {1.0f, 1.04f, 1.0f}, {1.0f, 5.0f, 1.0f},
        {-1.0f, 0.97f, 0.97f}, {1.0f, 0.01f, 0.1f}, {0.5f, 0.53f, 0.5f},
    };
    for (const Case& c : cases) {
        LMGraphView view;
        view.setDefaultZoomScale(c.defaultScale);
        // Moves the view to a scale that no case expects, so a request that had no effect would be
        // noticed.
        view.setZoomScale(0.3f);
        view.setZoomScale(c.requested);
        EXPECT_FLOAT_EQ(view.zoomScale(), c.expected) << c.defaultScale << " " << c.requested;
    }
}

TEST(LMGraphViewZoom, LimitsPushEachOther)
{
    LogCapture log;
    LMGraphView view;
    view.setZoomScale(0.5f);
    // A maximum of 0.05 lies under the standing minimum of 0.1, so it takes the minimum down with
    // it and the current scale after them. That keeps the minimum from ever exceeding the maximum.
    view.setMaximumZoomScale(0.05f);
    EXPECT_FLOAT_EQ(view.minimumZoomScale(), 0.05f);
    EXPECT_FLOAT_EQ(view.maximumZoomScale(), 0.05f);
    EXPECT_FLOAT_EQ(view.zoomScale(), 0.05f);

    LMGraphView other;
    // The same rule from the other side: a minimum of 2 lifts the maximum from 1, and the scale
    // with it.
    other.setMinimumZoomScale(2.0f);
    EXPECT_FLOAT_EQ(other.maximumZoomScale(), 2.0f);
    EXPECT_FLOAT_EQ(other.minimumZoomScale(), 2.0f);
    EXPECT_FLOAT_EQ(other.zoomScale(), 2.0f);

    // Zero and negative limits are refused with one message each, and both limits keep the value
    // 2.
    other.setMinimumZoomScale(0);
    other.setMaximumZoomScale(-1);
    EXPECT_FLOAT_EQ(other.minimumZoomScale(), 2.0f);
    EXPECT_FLOAT_EQ(other.maximumZoomScale(), 2.0f);
    EXPECT_EQ(log.count(QStringLiteral("minimumZoomScale must be greater than 0")), 1);
    EXPECT_EQ(log.count(QStringLiteral("maximumZoomScale must be greater than 0")), 1);
}

TEST(LMGraphViewZoom, KeepsThePointUnderThePointer)
{
    LMGraphView view;
    view.setMaximumZoomScale(4.0f);
    // A layout point is drawn at point × zoom + offset. The point (100, 100) would move to (50,
    // 50) at half size, so the offset has to make up the other 50.
    view.setZoomScale(0.5f, QPointF(100, 100), false);
    EXPECT_EQ(view.contentOffset(), QPointF(50, 50));
    // The layout point under (100, 100) is still there after a pinch (Ctrl+wheel zooms alike).
    const QPointF before = view.viewToLayout(QPointF(300, 40));
    view.magnify(0.3, QPointF(300, 40));
    EXPECT_NEAR(view.viewToLayout(QPointF(300, 40)).x(), before.x(), 1e-3);
    EXPECT_NEAR(view.viewToLayout(QPointF(300, 40)).y(), before.y(), 1e-3);
    // A pinch multiplies the scale by e to the given amount, here 0.5 × 1.34986 = 0.67493.
    // Opposite pinches of equal size thus cancel out.
    EXPECT_NEAR(view.zoomScale(), 0.5 * std::exp(0.3), 1e-5);
}

TEST_F(LMGraphViewTest, ContentFrameCoversNodesPlusPadding)
{
    view->setPadding(10);
    view->updateContentFrame();
    // Without nodes the frame is empty, and the padding isn't added to it.
    EXPECT_EQ(view->contentFrame(), QRectF(0, 0, 0, 0));

    addNode(QStringLiteral("a"), QPointF(100, 100));
    addNode(QStringLiteral("b"), QPointF(300, 150));
    int told = 0;
    const int observer = view->addContentFrameObserver([&] { ++told; });
    view->updateContentFrame();
    // The observer refers to a local counter, and the view outlives the test body, so it is taken
    // off before the counter goes.
    view->removeContentFrameObserver(observer);
    EXPECT_EQ(told, 1);
    // The node edges reach from 60 to 340 across and from 60 to 190 down, which is 280 by 130. The
    // padding of 10 is added on all four sides.
    EXPECT_EQ(view->contentFrame(), QRectF(60 - 10, 60 - 10, 280 + 20, 130 + 20));
}

TEST_F(LMGraphViewTest, StepAdvancesByTheClampedTimeSinceTheLastStep)
{
    double now = 100.0;
    // The clock reads the local variable by reference, so changing it moves the view's time on
    // without any waiting.
    view->setClockForTesting([&] { return now; });
    view->step();
    EXPECT_EQ(view->lastAdvanceForTesting(), 0.0); // the first step only records the time
    now += 0.03;
    view->step();
    EXPECT_NEAR(view->lastAdvanceForTesting(), 0.03, 1e-9);
    now += 2.0; // after a pause
    view->step();
    // The two seconds are cut to 0.1, so that a pause doesn't turn into one huge step of the
    // layout.
    EXPECT_DOUBLE_EQ(view->lastAdvanceForTesting(), 0.1);
    now -= 1.0; // a clock that went backwards
    view->step();
    EXPECT_DOUBLE_EQ(view->lastAdvanceForTesting(), 0.0);
}

// Clicks arrive through the window, so that Qt turns the second press of a double click into
// a double-click event as it does for real input.
TEST_F(LMGraphViewTest, ClickRules)
{
    addNode(QStringLiteral("a"), QPointF(100, 100));
    addNode(QStringLiteral("b"), QPointF(300, 100));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QWindow* window = view->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint a(100, 100);
    const QPoint b(300, 100);

    struct Case {
        const char* name;
        std::function<void()> input;
        std::vector<std::pair<QString, qint64>> touches;
    };
    // Touches are listed in the order of delivery, not of input. Alt touches are recorded as 0
    // taps.
    const std::vector<Case> cases = {
        {"single click: reported once the double-click interval has passed",
         [&] { QTest::mouseClick(window, Qt::LeftButton, {}, a); }, {{QStringLiteral("a"), 1}}},
        {"double click: once, with 2, the pending single tap cancelled",
         [&] { QTest::mouseDClick(window, Qt::LeftButton, {}, b); }, {{QStringLiteral("b"), 2}}},
        {"triple click: a third press adds nothing",
         [&] {
             QTest::mouseDClick(window, Qt::LeftButton, {}, b);
             QTest::mouseClick(window, Qt::LeftButton, {}, b);
         },
         {{QStringLiteral("b"), 2}}},
        {"a double click on b leaves a's pending single tap alone",
         [&] {
             // The click on a comes first but is reported last: its tap has to sit out the 120 ms,
             // while the double click on b is reported at once.
             QTest::mouseClick(window, Qt::LeftButton, {}, a);
             QTest::mouseDClick(window, Qt::LeftButton, {}, b);
         },
         {{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}}},
        {"control-click and right click: alt touches, no tap",
         [&] {
             QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, a);
             QTest::mouseClick(window, Qt::RightButton, {}, b);
         },
         {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 0}}},
        {"empty space: nothing", [&] { QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(200, 250)); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.touches.clear();
        c.input();
        // Applies where the first touch expected is a single tap; an early report would mean that
        // a double click also sends a tap for its first press.
        if (!c.touches.empty() && c.touches.front().second == 1) {
            EXPECT_TRUE(delegate.touches.empty()); // not before the interval
        }
        // With no touches expected this is true straight away, and the wait that follows does the
        // checking.
        ASSERT_TRUE(waitUntil([&] { return delegate.touches.size() >= c.touches.size(); }));
        spin(300); // and nothing more once the double-click interval has passed
        // Stops on a wrong count, as the loop below looks up the recorded touches by the expected
        // index.
        ASSERT_EQ(delegate.touches.size(), c.touches.size());
        for (size_t i = 0; i < c.touches.size(); ++i) {
            EXPECT_EQ(delegate.touches.at(i).name, c.touches.at(i).first);
            EXPECT_EQ(delegate.touches.at(i).taps, c.touches.at(i).second);
        }
    }
}

TEST_F(LMGraphViewTest, AltClickWithoutAltHandlerIsQuiet)
{
    TapOnlyDelegate tapOnly;
    view->setDelegate(&tapOnly);
    addNode(QStringLiteral("a"), QPointF(100, 100));
    view->show();
    click(QPoint(100, 100), Qt::ControlModifier);
    // More than twice the double-click interval, so a tap that was merely held back would have
    // arrived by now.
    spin(250);
    EXPECT_EQ(tapOnly.taps, 0);
}

TEST_F(LMGraphViewTest, OverlappingNodesHitTheEarlierOne)
{
    addNode(QStringLiteral("first"), QPointF(100, 100));
    addNode(QStringLiteral("second"), QPointF(120, 100));
    // The point is 10 from both centres and well inside both discs, so the order in the graph
    // decides.
    EXPECT_EQ(view->nodeViewAtLocation(QPointF(110, 100))->node()->name(), QStringLiteral("first"));
    view->setContentOffset(QPointF(50, 0), false);
    EXPECT_EQ(view->nodeViewAtLocation(QPointF(160, 100))->node()->name(), QStringLiteral("first"));
    // With the offset of 50 this is layout point (60, 100), exactly 40 from the first centre. That
    // gives 40²/80² = 1/4, which is not below the limit, so the rim itself is outside.
    EXPECT_EQ(view->nodeViewAtLocation(QPointF(110, 100)), nullptr);
}

TEST_F(LMGraphViewTest, DragMovesTheNodeAndReleasingCountsAsAClick)
{
    const LMGraphNodePtr a = addNode(QStringLiteral("a"), QPointF(100, 100));
    view->setZoomScale(0.5f);
    // Changing the zoom may have moved the offset, so it is set back to make the drawn position
    // simply the layout position times 0.5.
    view->setContentOffset(QPointF(0, 0), false);
    view->show();
    // At zoom 0.5 the node is drawn at (50, 50); dragging 20 view units moves it 40 layout units.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    const LMParticlePtr particle = view->layout()->objectInParticlesAtIndex(0);
    // While held, the particle is anchored, so the forces of the layout can't pull it away from
    // the pointer.
    EXPECT_TRUE(particle->anchored());
    QTest::mouseMove(view.get(), QPoint(60, 50));
    QTest::mouseMove(view.get(), QPoint(70, 50));
    // The pointer went from 50 to 70, and 20 / 0.5 = 40 layout units are added to 100. View and
    // layout must both report the new place.
    EXPECT_EQ(view->positionOfNode(a), QPointF(140, 100));
    EXPECT_EQ(view->layout()->positionOfNodeWithIndex(0), QPointF(140, 100));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
    EXPECT_FALSE(particle->anchored());
    // The tap is told only after the double-click interval, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return delegate.touches.size() == 1; }));
    EXPECT_EQ(delegate.touches.at(0).taps, 1);
}

TEST_F(LMGraphViewTest, DragFollowsItsNodeWhenTheGraphChanges)
{
    addNode(QStringLiteral("a"), QPointF(100, 100));
    const LMGraphNodePtr b = addNode(QStringLiteral("b"), QPointF(300, 100));
    view->show();
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    {
        LMGraphView::MapLocker lock(*view);
        graph->removeObjectFromNodesAtIndex(0); // b moves to index 0
    }
    QTest::mouseMove(view.get(), QPoint(310, 100));
    // The drag has to remember the node and not the index it had at the press: b was at index 1,
    // and after the removal there is nothing there.
    EXPECT_EQ(view->positionOfNode(b), QPointF(310, 100));
    EXPECT_EQ(view->layout()->positionOfNodeWithIndex(0), QPointF(310, 100));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(310, 100));
}

TEST_F(LMGraphViewTest, NewPressReleasesADragWhoseReleaseWasLost)
{
    addNode(QStringLiteral("a"), QPointF(100, 100));
    addNode(QStringLiteral("b"), QPointF(300, 100));
    view->show();
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // The release went elsewhere; the next press is on b.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    // No release will come for the first press any more, so the second press has to free a's
    // particle before it takes hold of b's.
    EXPECT_FALSE(view->layout()->objectInParticlesAtIndex(0)->anchored());
    EXPECT_TRUE(view->layout()->objectInParticlesAtIndex(1)->anchored());
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    EXPECT_FALSE(view->layout()->objectInParticlesAtIndex(1)->anchored());
}

TEST_F(LMGraphViewTest, NodeViewsFollowTheGraph)
{
    const LMGraphNodePtr a = addNode(QStringLiteral("a"), QPointF(100, 100));
    const LMGraphNodePtr b = addNode(QStringLiteral("b"), QPointF(200, 100));
    ASSERT_EQ(view->nodeViews().size(), 2);
    EXPECT_EQ(view->nodeViewForName(QStringLiteral("b"))->node(), b);
    // A node that isn't in the graph has no view and gives null, and its position reads as (0, 0),
    // the same as for a node that really lies there.
    EXPECT_EQ(view->nodeViewForNode(std::make_shared<LMGraphNode>(QStringLiteral("stranger"))), nullptr);
    EXPECT_EQ(view->positionOfNode(std::make_shared<LMGraphNode>()), QPointF(0, 0));

    view->focusOnNode(b);
    EXPECT_EQ(view->focusedNode(), b);
    // The shadow marks the focused node, so focusing has to switch it on for that node's view.
    EXPECT_TRUE(view->nodeViewForNode(b)->shadow());
    {
        LMGraphView::MapLocker lock(*view);
        // Emptying the graph must also drop the focus, or the view would go on pointing at a node
        // without a view.
        graph->clear();
    }
    EXPECT_TRUE(view->nodeViews().isEmpty());
    EXPECT_EQ(view->focusedNode(), nullptr);

    view->setEdgeWidth(-1);
    EXPECT_EQ(view->edgeWidth(), 0.0);
}

TEST_F(LMGraphViewTest, RendersBackgroundEdgesAndNodes)
{
    view->setBackgroundColor(QColor(179, 179, 179));
    view->setEdgeColor(Qt::red);
    view->setEdgeWidth(4);
    const LMGraphNodePtr a = addNode(QStringLiteral("Left"), QPointF(80, 120));
    const LMGraphNodePtr b = addNode(QStringLiteral("Right"), QPointF(320, 120));
    {
        LMGraphView::MapLocker lock(*view);
        graph->addEdgeWithSourceNode(a, b);
    }
    for (const Renderer renderer : kRenderers) {
        SCOPED_TRACE(rendererName(renderer));
        view->setPreferredRenderer(renderer);
        // The turn before ended with the camera 100 lower, so it is put back for the positions
        // below to hold.
        view->setContentOffset(QPointF(0, 0), false);
        const QImage frame = view->renderFrameForTesting();
        // Makes certain the switch took place; otherwise the same renderer could pass the pixel
        // checks twice.
        ASSERT_EQ(view->isRasterRendering(), renderer == Renderer::Raster);
        saveArtifact(frame, QStringLiteral("graphview-two-nodes-%1").arg(QLatin1String(rendererName(renderer))));
        EXPECT_TRUE(near(frame.pixelColor(200, 120), Qt::red, 10));          // edge midpoint
        EXPECT_TRUE(near(frame.pixelColor(200, 60), QColor(179, 179, 179))); // cleared background
        // This lies 20 above the node's centre, inside the radius of 40.
        EXPECT_TRUE(near(frame.pixelColor(80, 100), QColor::fromRgbF(0.0f, 0.4078f, 0.6274f)));
        EXPECT_EQ(frame.pixelColor(5, 5).alpha(), 255);

        // Moving the camera moves everything; nothing of the previous frame stays behind.
        view->setContentOffset(QPointF(0, 100), false);
        const QImage moved = view->renderFrameForTesting();
        // The midpoint of the edge went from y 120 to 220, and its old place has to show the
        // background again.
        EXPECT_TRUE(near(moved.pixelColor(200, 220), Qt::red, 10));
        EXPECT_TRUE(near(moved.pixelColor(200, 120), QColor(179, 179, 179)));
    }
}

TEST_F(LMGraphViewTest, BackgroundImageCoversTheFrame)
{
    QImage gradient(64, 64, QImage::Format_ARGB32);
    gradient.fill(QColor(20, 200, 20));
    view->setBackgroundImage(gradient);
    ASSERT_NE(view->backgroundImage(), nullptr);
    for (const Renderer renderer : kRenderers) {
        SCOPED_TRACE(rendererName(renderer));
        view->setPreferredRenderer(renderer);
        const QImage frame = view->renderFrameForTesting();
        EXPECT_TRUE(near(frame.pixelColor(10, 10), QColor(20, 200, 20)));
        // The image is 64 by 64 and this point is near the far corner of a 400 by 300 frame, so it
        // has the image's colour only if the image is spread over the whole view.
        EXPECT_TRUE(near(frame.pixelColor(390, 290), QColor(20, 200, 20)));
    }
    view->setBackgroundImage(QImage());
    EXPECT_EQ(view->backgroundImage(), nullptr);
}

// What the listener sees must not depend on how the frame is made: QPainter draws the same
// picture as OpenGL. At the scale of 1 they agree but for the odd edge pixel; zoomed out, a
// sprite may stand up to half a pixel from where OpenGL's filtering puts it, which shows at
// the rims of discs and letters only.
TEST(LMGraphViewRenderers, QPainterDrawsWhatOpenGLDraws)
{
    struct Case {
        const char* name;
        float zoom;
        double differingShare; // pixels off by more than 24 in a channel
        double meanDifference;
    };
    // At a device pixel ratio of 1 the frame has 420 × 320 = 134,400 pixels, so the limits allow
    // fewer than 672 clearly different ones at scale 1 and fewer than 4,032 when zoomed out.
    for (const Case c : {Case{"scale 1", 1.0f, 0.005, 0.4}, Case{"zoomed out", 0.55f, 0.03, 2.0}}) {
        SCOPED_TRACE(c.name);
        QImage frames[2];
        for (const Renderer renderer : kRenderers) {
            auto graph = std::make_shared<LMGraph>();
            LMGraphView view(nullptr, graph);
            view.resize(420, 320);
            view.setPreferredRenderer(renderer);
            view.setBackgroundColor(QColor::fromRgbF(0.7f, 0.7f, 0.7f));
            view.setBackgroundImage(QImage(QStringLiteral(":/images/gradient.png")));
            view.setNodeSize(QSizeF(70, 70));
            view.setEdgeColor(QColor::fromRgbF(0.6f, 0.6f, 0.6f));
            view.setEdgeWidth(1.0);
            view.setStrokeWidth(2.0);
            view.setZoomScale(c.zoom);
            // The fractions keep things from falling on whole pixels, where the two ways of
            // drawing would agree too easily.
            view.setContentOffset(QPointF(10.3, 4.6), false);
            {
                LMGraphView::MapLocker lock(view);
                QList<LMGraphNodePtr> nodes;
                for (int i = 0; i < 14; ++i) {
                    const LMGraphNodePtr node = graph->addNodeWithName(QStringLiteral("Artist %1").arg(i));
                    if (i > 0) {
                        graph->addEdgeWithSourceNode(nodes.at((i * 7) % i), node);
                    }
                    nodes.append(node);
                    // Positions and colours follow from the index alone, so both renderers get the
                    // same scene without one graph being shared between two views. For i = 4 the x
                    // is 40.25 + 524 % 520 = 44.25.
                    view.setPositionOfNode(node, QPointF(40.25 + (i * 131) % 520, 45.5 + (i * 89) % 400));
                    QImage picture(70, 70, QImage::Format_ARGB32_Premultiplied);
                    picture.fill(QColor::fromHsv((i * 41) % 360, 190, 210));
                    view.nodeViewForNode(node)->setImage(picture);
                    // Both views are new and draw one frame, so their pulses stand at the same
                    // count and the rings can be compared.
                    view.nodeViewForNode(node)->setPulsating(i % 4 == 0);
                }
            }
            frames[renderer == Renderer::Raster ? 1 : 0] = view.renderFrameForTesting();
        }
        const QString tag = c.zoom == 1.0f ? QStringLiteral("1") : QStringLiteral("zoomed");
        saveArtifact(frames[0], QStringLiteral("graphview-renderers-opengl-%1").arg(tag));
        saveArtifact(frames[1], QStringLiteral("graphview-renderers-qpainter-%1").arg(tag));
        ASSERT_EQ(frames[0].size(), frames[1].size());
        // Rows are read as QRgb below, which needs 32-bit pixels with alpha that isn't
        // premultiplied, so both frames are brought to that format first.
        const QImage gl = frames[0].convertToFormat(QImage::Format_ARGB32);
        const QImage raster = frames[1].convertToFormat(QImage::Format_ARGB32);
        qint64 total = 0;
        int differing = 0;
        for (int y = 0; y < gl.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(gl.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(raster.constScanLine(y));
            for (int x = 0; x < gl.width(); ++x) {
                // The largest of the three channel differences counts for the pixel: 3, 30 and 5
                // make it 30, which is above 24 and adds one differing pixel.
                const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                        std::abs(qBlue(a[x]) - qBlue(b[x]))});
                total += d;
                differing += d > 24 ? 1 : 0;
            }
        }
        const int pixels = gl.width() * gl.height();
        EXPECT_LT(double(differing) / pixels, c.differingShare) << differing << " pixels of " << pixels;
        EXPECT_LT(double(total) / pixels, c.meanDifference);
    }
}

TEST_F(LMGraphViewTest, ASoftwareRendererLeavesTheFramesToQPainter)
{
    EXPECT_FALSE(view->hasContext());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // The test session's OpenGL is Mesa's software renderer.
    ASSERT_TRUE(view->hasSoftwareRenderer());
    EXPECT_TRUE(view->isRasterRendering());
    EXPECT_FALSE(view->hasContext()); // given up again: it would only hold memory and threads

    view->setPreferredRenderer(Renderer::OpenGL);
    // An explicit choice outranks the automatic one even with a software renderer, and the context
    // that was given up is made again.
    EXPECT_FALSE(view->isRasterRendering());
    EXPECT_TRUE(view->hasContext());
    view->setPreferredRenderer(Renderer::Automatic);
    EXPECT_TRUE(view->isRasterRendering());
}

// A map at rest costs nothing but its layout steps: a frame that would show what is on screen
// is neither drawn nor presented, and anything the listener would see draws one.
TEST_F(LMGraphViewTest, OnlyAVisibleChangeDrawsAFrame)
{
    const LMGraphNodePtr a = addNode(QStringLiteral("a"), QPointF(100, 100));
    const LMGraphNodePtr b = addNode(QStringLiteral("b"), QPointF(250, 150));
    {
        LMGraphView::MapLocker lock(*view);
        graph->addEdgeWithSourceNode(a, b);
    }
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // A clock that stands still: steps advance the layout by nothing.
    view->setClockForTesting([] { return 50.0; });
    for (const Renderer renderer : kRenderers) {
        SCOPED_TRACE(rendererName(renderer));
        view->setPreferredRenderer(renderer);
        // Undoes what the turn with the other renderer left behind: a moved node, another offset,
        // zoom and edge colour.
        view->setPositionOfNode(a, QPointF(100, 100));
        view->setContentOffset(QPointF(0, 0), false);
        view->setZoomScale(1.0f, false);
        view->setEdgeColor(Qt::black);
        // Brings the starting state onto the screen, so that the first case, which changes
        // nothing, has a frame to match.
        view->step();
        QCoreApplication::processEvents(); // the node views take the layout's positions
        struct Case {
            const char* name;
            std::function<void()> change;
            bool draws;
        };
        // The cases build on each other and their order matters: each is judged against the
        // picture the earlier ones left on screen.
        const std::vector<Case> cases = {
            {"nothing", [] {}, false},
            {"a node moved by a tenth of a pixel", [&] { view->setPositionOfNode(a, QPointF(100.1, 100)); }, false},
            {"a node moved by a pixel", [&] { view->setPositionOfNode(a, QPointF(101, 100)); }, true},
            {"the camera moved", [&] { view->setContentOffset(QPointF(3, 0), false); }, true},
            {"the zoom changed", [&] { view->setZoomScale(0.8f, false); }, true},
            {"a new picture", [&] {
                 LMGraphView::MapLocker lock(*view);
                 QImage picture(80, 80, QImage::Format_ARGB32_Premultiplied);
                 picture.fill(Qt::yellow);
                 view->nodeViewForNode(b)->setImage(picture);
             }, true},
            {"the edge colour", [&] { view->setEdgeColor(Qt::darkGreen); }, true},
            {"nothing again", [] {}, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            c.change();
            const int64_t before = view->framesDrawn();
            // One step may draw one frame at most, however many things the case changed.
            view->step();
            EXPECT_EQ(view->framesDrawn() - before, c.draws ? 1 : 0);
        }
        // A pulsing node moves its ring on every frame.
        {
            LMGraphView::MapLocker lock(*view);
            view->nodeViewForNode(a)->setPulsating(true);
        }
        const int64_t before = view->framesDrawn();
        for (int i = 0; i < 4; ++i) {
            view->step();
        }
        EXPECT_GE(view->framesDrawn() - before, 2);
        LMGraphView::MapLocker lock(*view);
        // Stopped again because a ring still moving would draw frames in the next turn's cases
        // that expect none.
        view->nodeViewForNode(a)->setPulsating(false);
    }
}

// The map lock is held while a frame is read, never while its pixels are made: a main-thread
// change never waits for the drawing.
class LockWatchingGraphView : public LMGraphView {
public:
    // Atomic because the render loop counts on its own thread while the test reads on the main
    // thread.
    std::atomic<int> frames{0};
    std::atomic<int> framesUnderTheLock{0};

protected:
    // Both drawing entry points note the frame before the base class draws it, so the count holds
    // for either renderer.
    void render() override
    {
        note();
        LMGraphView::render();
    }
    void renderIntoImage(QImage& image) override
    {
        note();
        LMGraphView::renderIntoImage(image);
    }

private:
    void note()
    {
        ++frames;
        // Asks about the drawing thread alone. The main thread may well hold the lock at this
        // moment, and that is allowed.
        framesUnderTheLock += holdsMapLockOnThisThread() ? 1 : 0;
    }
};

TEST(LMGraphViewLocking, FramesAreDrawnOutsideTheMapLock)
{
    for (const Renderer renderer : kRenderers) {
        SCOPED_TRACE(rendererName(renderer));
        auto graph = std::make_shared<LMGraph>();
        LockWatchingGraphView view;
        view.setGraph(graph);
        view.setPreferredRenderer(renderer);
        view.resize(200, 150);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        {
            LMGraphView::MapLocker lock(view);
            LMGraphNodePtr previous;
            for (int i = 0; i < 12; ++i) {
                const LMGraphNodePtr node = graph->addNodeWithName(QStringLiteral("n%1").arg(i));
                if (previous) {
                    graph->addEdgeWithSourceNode(previous, node);
                }
                previous = node;
            }
        }
        // At 500 refreshes a second and a frame interval of 1, ten frames take a small part of the
        // five seconds allowed.
        view.displayLink()->setRefreshRate(500);
        view.setFrameInterval(1);
        view.setAnimating(true);
        // A map at rest draws nothing, so the count can pass ten only while the linked nodes are
        // still settling.
        ASSERT_TRUE(waitUntil([&] { return view.frames.load() > 10; }, 5000));
        view.setAnimating(false);
        view.renderFrameForTesting(); // and one on the main thread
        EXPECT_EQ(view.framesUnderTheLock.load(), 0);
    }
}

TEST_F(LMGraphViewTest, RenderLoopRunsWithConcurrentMainThreadChanges)
{
    view->show();
    view->displayLink()->setRefreshRate(500);
    view->setFrameInterval(1);
    view->setAnimating(true);
    LMGraphNodePtr previous;
    for (int i = 0; i < 60; ++i) {
        {
            // Taken anew in each round and released before the zoom and the wait below, so the
            // render loop gets its turn between changes.
            LMGraphView::MapLocker lock(*view);
            const LMGraphNodePtr node = graph->addNodeWithName(QStringLiteral("n%1").arg(i));
            // Keeps x within 50 to 349 and y within 50 to 249, inside the view; i = 9 gives 50 +
            // 333 % 300 = 83 for x.
            view->setPositionOfNode(node, QPointF(50 + (i * 37) % 300, 50 + (i * 53) % 200));
            if (previous) {
                graph->addEdgeWithSourceNode(previous, node);
            }
            view->nodeViewForNode(node)->setPulsating(i % 3 == 0);
            previous = node;
        }
        view->setZoomScale(0.5f + (i % 5) * 0.1f);
        view->setContentOffset(QPointF(i % 7, i % 11));
        if (i == 30) {
            LMGraphView::MapLocker lock(*view);
            // Takes out a node from the middle of the chain, one with edges on both sides, while
            // the loop may be between two frames.
            graph->removeObjectFromNodesAtIndex(3);
        }
        spin(2);
    }
    // The content frame follows the steps on the main thread.
    EXPECT_TRUE(waitUntil([&] { return !view->contentFrame().isEmpty(); }));
    view->setAnimating(false);
    // Sixty nodes were added and one removed, so 59 views must match 59 nodes.
    EXPECT_EQ(view->nodeViews().size(), graph->countOfNodes());
}

TEST(LMGraphViewLifetime, TeardownJoinsARunningRenderLoop)
{
    for (int i = 0; i < 5; ++i) {
        auto graph = std::make_shared<LMGraph>();
        auto view = std::make_unique<LMGraphView>(nullptr, graph);
        view->resize(100, 100);
        view->show();
        {
            LMGraphView::MapLocker lock(*view);
            graph->addNodeWithName(QStringLiteral("x"));
        }
        view->displayLink()->setRefreshRate(1000);
        view->setFrameInterval(1);
        view->setAnimating(true);
        // The wait grows from 10 to 14 ms so that the five teardowns meet the loop at different
        // moments.
        spin(10 + i);
        // The loop is deliberately not stopped first. The destructor has to wait for its thread,
        // which would otherwise go on using a view that is gone.
        view.reset(); // while ticking
    }
    // There is no value to compare; getting here without a crash or a hang is the result.
    SUCCEED();
}
