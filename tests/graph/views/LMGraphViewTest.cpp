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
        view->setDoubleClickIntervalForTesting(120);
    }
    void TearDown() override { view.reset(); }

    LMGraphNodePtr addNode(const QString& name, QPointF at)
    {
        EAGLView::ContextLocker lock(*view);
        const LMGraphNodePtr node = graph->addNodeWithName(name);
        view->setPositionOfNode(node, at);
        return node;
    }
    // Through the window, as Qt delivers real input.
    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, modifiers, at);
    }

    std::shared_ptr<LMGraph> graph;
    std::unique_ptr<LMGraphView> view;
    RecordingDelegate delegate;
};

} // namespace

TEST(LMGraphViewZoom, SnapsToTheDefaultThenClamps)
{
    struct Case {
        float defaultScale;
        float requested;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 0.97f, 1.0f}, {1.0f, 0.94f, 0.94f}, {1.0f, 1.04f, 1.0f}, {1.0f, 5.0f, 1.0f},
        {-1.0f, 0.97f, 0.97f}, {1.0f, 0.01f, 0.1f}, {0.5f, 0.53f, 0.5f},
    };
    for (const Case& c : cases) {
        LMGraphView view;
        view.setDefaultZoomScale(c.defaultScale);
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
    view.setMaximumZoomScale(0.05f);
    EXPECT_FLOAT_EQ(view.minimumZoomScale(), 0.05f);
    EXPECT_FLOAT_EQ(view.maximumZoomScale(), 0.05f);
    EXPECT_FLOAT_EQ(view.zoomScale(), 0.05f);

    LMGraphView other;
    other.setMinimumZoomScale(2.0f);
    EXPECT_FLOAT_EQ(other.maximumZoomScale(), 2.0f);
    EXPECT_FLOAT_EQ(other.minimumZoomScale(), 2.0f);
    EXPECT_FLOAT_EQ(other.zoomScale(), 2.0f);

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
    view.setZoomScale(0.5f, QPointF(100, 100), false);
    EXPECT_EQ(view.contentOffset(), QPointF(50, 50));
    // The layout point under (100, 100) is still there after a pinch (Ctrl+wheel zooms alike).
    const QPointF before = view.viewToLayout(QPointF(300, 40));
    view.magnify(0.3, QPointF(300, 40));
    EXPECT_NEAR(view.viewToLayout(QPointF(300, 40)).x(), before.x(), 1e-3);
    EXPECT_NEAR(view.viewToLayout(QPointF(300, 40)).y(), before.y(), 1e-3);
    EXPECT_NEAR(view.zoomScale(), 0.5 * std::exp(0.3), 1e-5);
}

TEST_F(LMGraphViewTest, ContentFrameCoversNodesPlusPadding)
{
    view->setPadding(10);
    view->updateContentFrame();
    EXPECT_EQ(view->contentFrame(), QRectF(0, 0, 0, 0));

    addNode(QStringLiteral("a"), QPointF(100, 100));
    addNode(QStringLiteral("b"), QPointF(300, 150));
    int told = 0;
    const int observer = view->addContentFrameObserver([&] { ++told; });
    view->updateContentFrame();
    view->removeContentFrameObserver(observer);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(view->contentFrame(), QRectF(60 - 10, 60 - 10, 280 + 20, 130 + 20));
}

TEST_F(LMGraphViewTest, StepAdvancesByTheClampedTimeSinceTheLastStep)
{
    double now = 100.0;
    view->setClockForTesting([&] { return now; });
    view->step();
    EXPECT_EQ(view->lastAdvanceForTesting(), 0.0); // the first step only records the time
    now += 0.03;
    view->step();
    EXPECT_NEAR(view->lastAdvanceForTesting(), 0.03, 1e-9);
    now += 2.0; // after a pause
    view->step();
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
        if (!c.touches.empty() && c.touches.front().second == 1) {
            EXPECT_TRUE(delegate.touches.empty()); // not before the interval
        }
        ASSERT_TRUE(waitUntil([&] { return delegate.touches.size() >= c.touches.size(); }));
        spin(300); // and nothing more once the double-click interval has passed
        ASSERT_EQ(delegate.touches.size(), c.touches.size());
        for (size_t i = 0; i < c.touches.size(); ++i) {
            EXPECT_EQ(delegate.touches.at(i).name, c.touches.at(i).first);
            EXPECT_EQ(delegate.touches.at(i).taps, c.touches.at(i).second);
        }
    }
}

TEST_F(LMGraphViewTest, ADoubleClickThroughTheWindowCountsTwo)
{
    addNode(QStringLiteral("a"), QPointF(100, 100));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));

    // Through the window Qt turns the second press into a double-click event and sends no press
    // for it, the way X input arrives.
    QTest::mouseDClick(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    ASSERT_TRUE(waitUntil([&] { return !delegate.touches.empty(); }));
    spin(300); // no single tap follows
    ASSERT_EQ(delegate.touches.size(), 1u);
    EXPECT_EQ(delegate.touches.at(0).name, QStringLiteral("a"));
    EXPECT_EQ(delegate.touches.at(0).taps, 2);
}

TEST_F(LMGraphViewTest, AltClickWithoutAltHandlerIsQuiet)
{
    TapOnlyDelegate tapOnly;
    view->setDelegate(&tapOnly);
    addNode(QStringLiteral("a"), QPointF(100, 100));
    view->show();
    click(QPoint(100, 100), Qt::ControlModifier);
    spin(250);
    EXPECT_EQ(tapOnly.taps, 0);
}

TEST_F(LMGraphViewTest, OverlappingNodesHitTheEarlierOne)
{
    addNode(QStringLiteral("first"), QPointF(100, 100));
    addNode(QStringLiteral("second"), QPointF(120, 100));
    EXPECT_EQ(view->nodeViewAtLocation(QPointF(110, 100))->node()->name(), QStringLiteral("first"));
    view->setContentOffset(QPointF(50, 0), false);
    EXPECT_EQ(view->nodeViewAtLocation(QPointF(160, 100))->node()->name(), QStringLiteral("first"));
    EXPECT_EQ(view->nodeViewAtLocation(QPointF(110, 100)), nullptr);
}

TEST_F(LMGraphViewTest, DragMovesTheNodeAndReleasingCountsAsAClick)
{
    const LMGraphNodePtr a = addNode(QStringLiteral("a"), QPointF(100, 100));
    view->setZoomScale(0.5f);
    view->setContentOffset(QPointF(0, 0), false);
    view->show();
    // At zoom 0.5 the node is drawn at (50, 50); dragging 20 view units moves it 40 layout units.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    const LMParticlePtr particle = view->layout()->objectInParticlesAtIndex(0);
    EXPECT_TRUE(particle->anchored());
    QTest::mouseMove(view.get(), QPoint(60, 50));
    QTest::mouseMove(view.get(), QPoint(70, 50));
    EXPECT_EQ(view->positionOfNode(a), QPointF(140, 100));
    EXPECT_EQ(view->layout()->positionOfNodeWithIndex(0), QPointF(140, 100));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
    EXPECT_FALSE(particle->anchored());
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
        EAGLView::ContextLocker lock(*view);
        graph->removeObjectFromNodesAtIndex(0); // b moves to index 0
    }
    QTest::mouseMove(view.get(), QPoint(310, 100));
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
    EXPECT_EQ(view->nodeViewForNode(std::make_shared<LMGraphNode>(QStringLiteral("stranger"))), nullptr);
    EXPECT_EQ(view->positionOfNode(std::make_shared<LMGraphNode>()), QPointF(0, 0));

    view->focusOnNode(b);
    EXPECT_EQ(view->focusedNode(), b);
    EXPECT_TRUE(view->nodeViewForNode(b)->shadow());
    {
        EAGLView::ContextLocker lock(*view);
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
        EAGLView::ContextLocker lock(*view);
        graph->addEdgeWithSourceNode(a, b);
    }
    const QImage frame = view->renderFrameForTesting();
    saveArtifact(frame, QStringLiteral("graphview-two-nodes"));
    EXPECT_TRUE(near(frame.pixelColor(200, 120), Qt::red, 10));      // edge midpoint
    EXPECT_TRUE(near(frame.pixelColor(200, 60), QColor(179, 179, 179))); // cleared background
    EXPECT_TRUE(near(frame.pixelColor(80, 100), QColor::fromRgbF(0.0f, 0.4078f, 0.6274f)));
    EXPECT_EQ(frame.pixelColor(5, 5).alpha(), 255);

    // Moving the camera moves everything; nothing of the previous frame stays behind.
    view->setContentOffset(QPointF(0, 100), false);
    const QImage moved = view->renderFrameForTesting();
    EXPECT_TRUE(near(moved.pixelColor(200, 220), Qt::red, 10));
    EXPECT_TRUE(near(moved.pixelColor(200, 120), QColor(179, 179, 179)));
}

TEST_F(LMGraphViewTest, BackgroundImageCoversTheFrame)
{
    QImage gradient(64, 64, QImage::Format_ARGB32);
    gradient.fill(QColor(20, 200, 20));
    view->setBackgroundImage(gradient);
    ASSERT_NE(view->backgroundImage(), nullptr);
    const QImage frame = view->renderFrameForTesting();
    EXPECT_TRUE(near(frame.pixelColor(10, 10), QColor(20, 200, 20)));
    EXPECT_TRUE(near(frame.pixelColor(390, 290), QColor(20, 200, 20)));
    view->setBackgroundImage(QImage());
    EXPECT_EQ(view->backgroundImage(), nullptr);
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
            EAGLView::ContextLocker lock(*view);
            const LMGraphNodePtr node = graph->addNodeWithName(QStringLiteral("n%1").arg(i));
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
            EAGLView::ContextLocker lock(*view);
            graph->removeObjectFromNodesAtIndex(3);
        }
        spin(2);
    }
    // The content frame follows the steps on the main thread.
    EXPECT_TRUE(waitUntil([&] { return !view->contentFrame().isEmpty(); }));
    view->setAnimating(false);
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
            EAGLView::ContextLocker lock(*view);
            graph->addNodeWithName(QStringLiteral("x"));
        }
        view->displayLink()->setRefreshRate(1000);
        view->setFrameInterval(1);
        view->setAnimating(true);
        spin(10 + i);
        view.reset(); // while ticking
    }
    SUCCEED();
}
