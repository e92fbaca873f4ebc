/*
 * Checks a single node view by itself, from pure geometry up to the pixels it draws. The
 * calculations (hit test, label boxes, pulse values, glow colours) are asked of the view directly.
 * The drawing tests put views on a NodeStage, whose script paints them on white and hands the
 * frame back as an image to sample. Drawing is part of the state under test: a frame moves a pulse
 * on by one and uses up a waiting picture, so the number of frames a test asks for matters.
 */
#include "graph/gl/GLTestSupport.h"

#include "graph/gl/EAGLTexture.h"
#include "graph/views/LMGraphNodeView.h"

#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QPainter>
#include <QtGui/qopengl.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumora;
using namespace lumora::test;

namespace {

// The position is the centre of the node, not its corner: at (0, 0) the 80 by 80 size gives bounds
// from -40 to 40. Pixel offsets in the tests below are counted from that centre.
LMGraphNodeViewPtr makeView(QPointF position, LMGraphNodeShape shape = LMGraphNodeShapeEllipse,
                            const QString& name = QStringLiteral("Nina Simone"))
{
    auto view = std::make_shared<LMGraphNodeView>(position, QSizeF(80, 80), std::make_shared<LMGraphNode>(name));
    view->setShape(shape);
    return view;
}

// Draws node views on a white frame of a GL view the test owns.
class NodeStage {
public:
    NodeStage(int w = 240, int h = 200)
    {
        view.resize(w, h);
        // The script holds the stage's own address and reads the node list anew for each frame, so
        // a test may change the list or the nodes between frames, but the stage itself must stay
        // where it was made.
        view.setScript([this](ScriptedGLView&) {
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            for (const auto& node : nodes) {
                node->drawOnCurrentEAGLContext(false, true);
            }
            // Labels get a second pass, after all the shapes, so that a node later in the list
            // can't cover the label of an earlier one.
            for (const auto& node : nodes) {
                node->drawLabelOnCurrentEAGLContext();
            }
        });
    }
    ~NodeStage()
    {
        // Tests declare their node pointer after the stage, so it goes first and this clear drops
        // the last reference. The node's texture is then released while the view's context is
        // locked; left to the member destructors, that would happen after the lock had ended.
        EAGLView::ContextLocker lock(view);
        nodes.clear();
    }
    QImage frame() { return view.renderFrameForTesting(); }

    ScriptedGLView view;
    QList<LMGraphNodeViewPtr> nodes;
};

// The fill of a node whose colour was never set, about (0, 104, 160) in bytes.
const QColor kFill = QColor::fromRgbF(0.0f, 0.4078f, 0.6274f);
const QColor kOutline(51, 51, 51);

} // namespace

TEST(LMGraphNodeView, HitTestFollowsTheShape)
{
    struct Case {
        LMGraphNodeShape shape;
        QPointF point;
        bool inside;
    };
    // For the ellipse the rule is (x/80)² + (y/80)² < 1/4. The point (39, 0) gives 0.238 and is
    // inside; (0, 41) gives 0.263 and is not. The rounded rectangle can still be hit one unit from
    // the corner of its bounds.
    const Case cases[] = {
        {LMGraphNodeShapeEllipse, {39, 0}, true},
        {LMGraphNodeShapeEllipse, {30, 30}, false}, // 9/32 is not below 1/4
        {LMGraphNodeShapeEllipse, {28, 28}, true},  // 49/200
        {LMGraphNodeShapeEllipse, {0, 41}, false},
        {LMGraphNodeShapeRectangle, {39, 39}, true},
        {LMGraphNodeShapeRoundedRectangle, {39, -39}, true},
        {LMGraphNodeShapeRectangle, {41, 0}, false},
    };
    for (const Case& c : cases) {
        const auto view = makeView(QPointF(0, 0), c.shape);
        EXPECT_EQ(view->containsPoint(c.point), c.inside) << c.shape << " " << c.point.x() << "," << c.point.y();
    }
    EXPECT_EQ(makeView(QPointF(0, 0))->bounds(), QRectF(-40, -40, 80, 80));
}

TEST(LMGraphNodeView, LabelGeometry)
{
    const auto view = makeView(QPointF(100, 100));
    const QSizeF text(60, 17);
    // The label is centred on the node and kept 5 units off its edge. Below, the top is 100 + 40 +
    // 5 = 145; above, it is 100 - 40 - 5 - 17 = 38; in the centre, it is 100 - 17/2 = 91.5. The
    // left side is 100 - 60/2 = 70 in all three.
    EXPECT_EQ(view->labelBoundsForPosition(LMGraphNodeLabelPositionBottom, text), QRectF(70, 145, 60, 17));
    EXPECT_EQ(view->labelBoundsForPosition(LMGraphNodeLabelPositionTop, text), QRectF(70, 38, 60, 17));
    EXPECT_EQ(view->labelBoundsForPosition(LMGraphNodeLabelPositionCenter, text), QRectF(70, 91.5, 60, 17));
    // Room for a label below is twice the node's width and half its height; a centred label has to
    // fit the node's own size.
    EXPECT_EQ(view->labelSizeForPosition(LMGraphNodeLabelPositionBottom), QSizeF(160, 40));
    EXPECT_EQ(view->labelSizeForPosition(LMGraphNodeLabelPositionCenter), QSizeF(80, 80));

    // Capturing starts after the valid positions, so the single match belongs to the call with
    // None, which logs and falls back to the node's size.
    LogCapture log;
    EXPECT_EQ(view->labelSizeForPosition(LMGraphNodeLabelPositionNone), QSizeF(80, 80));
    EXPECT_EQ(log.count(QStringLiteral("invalid label position in LMGraphNodeView.draw:withLabelPosition:")), 1);
}

TEST(LMGraphNodeView, PulseRingFramesAndRestart)
{
    struct Case {
        int frame;
        int growth;
        float alpha;
    };
    // Growth is half the frame, rounded down (11 gives 5) and held at 6 from frame 12 on. Alpha
    // keeps to 0.9 as far as frame 12 and reaches 0 at 24; the 0.5 at frame 18 is not the 0.45
    // that a straight line between those two would give.
    for (const Case& c : {Case{6, 3, 0.9f}, Case{11, 5, 0.9f}, Case{12, 6, 0.9f}, Case{18, 6, 0.5f}, Case{24, 6, 0.0f},
                          Case{0, 0, 0.9f}}) {
        const auto frame = LMGraphNodeView::pulseFrame(c.frame);
        EXPECT_EQ(frame.growth, c.growth) << c.frame;
        EXPECT_FLOAT_EQ(frame.alpha, c.alpha) << c.frame;
    }

    NodeStage stage;
    const auto node = makeView(QPointF(100, 80));
    stage.nodes = {node};
    // A pulse starts at count 6 rather than 0, so its ring already stands 3 units out in the first
    // frame.
    node->setPulsating(true);
    EXPECT_EQ(node->pulsatingCount(), 6);
    stage.frame();
    stage.frame();
    node->setPulsating(true); // no reset
    EXPECT_EQ(node->pulsatingCount(), 8);
    // From 8, sixteen frames lead to 24 and the seventeenth back to 0: the count runs through 25
    // values.
    for (int i = 0; i < 17; ++i) {
        stage.frame();
    }
    EXPECT_EQ(node->pulsatingCount(), 0); // wrapped after frame 24
    // Setting true again leaves a running pulse alone, so a restart takes a false in between.
    node->setPulsating(false);
    node->setPulsating(true);
    EXPECT_EQ(node->pulsatingCount(), 6);
}

TEST(LMGraphNodeView, GlowTableRisesAndFalls)
{
    const auto view = makeView(QPointF(0, 0));
    view->setShadowColor(QColor::fromRgbF(0, 0.5f, 1));
    EXPECT_TRUE(view->shadowColorTable().isEmpty()); // only while pulsating
    view->setPulsating(true);
    const auto& table = view->shadowColorTable();
    ASSERT_EQ(table.size(), 14);
    // Alpha in sevenths, with the peak at index 7. The last entry is 1 and not 0, so going round
    // to index 0 shows the dark step once, not twice.
    const int sevenths[] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1};
    for (int i = 0; i < 14; ++i) {
        EXPECT_NEAR(table.at(i).alphaF(), sevenths[i] / 7.0, 1e-3) << i;
        EXPECT_NEAR(table.at(i).blueF(), 1.0, 1e-3);
    }
    view->setPulsating(false);
    EXPECT_TRUE(view->shadowColorTable().isEmpty());
}

TEST(LMGraphNodeView, DrawsFillOutlineAndLabel)
{
    NodeStage stage;
    const auto node = makeView(QPointF(120, 70));
    node->setStrokeWidth(2);
    stage.nodes = {node};
    const QImage frame = stage.frame();
    saveArtifact(frame, QStringLiteral("nodeview-plain"));

    ASSERT_NE(node->texture(), nullptr);
    EXPECT_TRUE(node->hasImage());
    // The content is the 80 units of the node plus half the stroke on both sides, 80 + 2 = 82. The
    // texture takes the next power of two, 128.
    EXPECT_EQ(node->texture()->contentSize(), QSizeF(82, 82));
    EXPECT_EQ(node->texture()->size(), QSizeF(128, 128));
    // With a stroke of 2 the outline covers radius 39 to 41. The samples lie at radius 0, 40, 44
    // and about 51, the last one inside the 80 by 80 square but off the disc.
    EXPECT_TRUE(near(frame.pixelColor(120, 70), kFill));
    EXPECT_TRUE(near(frame.pixelColor(120 + 40, 70), kOutline, 30)); // on the outline
    EXPECT_TRUE(near(frame.pixelColor(120 + 44, 70), Qt::white));
    EXPECT_TRUE(near(frame.pixelColor(120 + 36, 70 + 36), Qt::white)); // the square's corner is outside the disc

    // The label sits below the node: some dark text pixels in its box.
    int dark = 0;
    // The rows begin 45 below the centre, which is the node's 40 plus the label's gap of 5.
    for (int y = 70 + 45; y < 70 + 45 + 20; ++y) {
        for (int x = 60; x < 180; ++x) {
            dark += frame.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 20);
}

TEST(LMGraphNodeView, PictureIsClippedToTheDiscAndConsumed)
{
    QImage picture(80, 80, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    NodeStage stage;
    const auto node = makeView(QPointF(100, 80), LMGraphNodeShapeEllipse, QString());
    stage.nodes = {node};

    // A picture that arrives after the first frame shows from the next frame on.
    QImage frame = stage.frame();
    EXPECT_TRUE(near(frame.pixelColor(100, 80), kFill));
    node->setImage(picture);
    frame = stage.frame();
    saveArtifact(frame, QStringLiteral("nodeview-picture"));
    // The point 30 to the left lies within the radius of 40. The one at (-37, -37) is 52 from the
    // centre, though the picture itself reaches that far.
    EXPECT_TRUE(near(frame.pixelColor(100, 80), Qt::red));
    EXPECT_TRUE(near(frame.pixelColor(100 - 30, 80), Qt::red));
    EXPECT_TRUE(near(frame.pixelColor(100 - 37, 80 - 37), Qt::white)); // clipped away outside the disc
    // Once drawn, the picture lives on in the texture alone. A later redraw of the shape has
    // nothing to paint it from, which is why the new fill colour below shows in its place.
    EXPECT_TRUE(node->storedImageForTexture().isNull());

    // The same colour changes nothing; another redraws the shape without the consumed picture.
    node->setFillColor(node->fillColor());
    EXPECT_TRUE(near(stage.frame().pixelColor(100, 80), Qt::red));
    node->setFillColor(Qt::green);
    EXPECT_TRUE(near(stage.frame().pixelColor(100, 80), Qt::green));
}

TEST(LMGraphNodeView, PulseRingIsDrawnOutsideTheNode)
{
    NodeStage stage;
    const auto node = makeView(QPointF(100, 80), LMGraphNodeShapeEllipse, QString());
    stage.nodes = {node};
    // A frame without the pulse serves as the control: it shows that the dark pixel at radius 43
    // comes from the ring and not from the outline.
    const QImage still = stage.frame();
    node->setPulsating(true); // frame 6: 3 units out
    const QImage pulsing = stage.frame();
    saveArtifact(pulsing, QStringLiteral("nodeview-pulse"));
    // The ring's centre line lies at radius 43, beyond the outline's outer edge at 42.
    EXPECT_TRUE(near(still.pixelColor(100 + 43, 80), Qt::white));
    EXPECT_LT(pulsing.pixelColor(100 + 43, 80).lightness(), 150);
    EXPECT_LT(pulsing.pixelColor(100, 80 - 43).lightness(), 150);
    EXPECT_TRUE(near(pulsing.pixelColor(100 + 47, 80), Qt::white));
}

TEST(LMGraphNodeView, FlashPulsesForTheIntervalOnly)
{
    const auto view = makeView(QPointF(0, 0));
    int hooked = 0;
    // The hook is handed the change as a function and must call it, or the change isn't made. One
    // call is expected for a whole flash.
    view->setChangeHook([&](const std::function<void()>& change) {
        ++hooked;
        change();
    });
    view->flashForTimeInterval(0.05);
    EXPECT_TRUE(view->pulsating());
    ASSERT_TRUE(waitUntil([&] { return !view->pulsating(); }, 2000));
    EXPECT_EQ(hooked, 1);

    view->setPulsating(true);
    view->flashForTimeInterval(0.02); // already pulsating: nothing
    // Four times the interval of 20 ms, long enough for a timer started by the refused flash to
    // show itself by ending the pulse.
    spin(80);
    EXPECT_TRUE(view->pulsating());
    EXPECT_EQ(hooked, 1);
}
