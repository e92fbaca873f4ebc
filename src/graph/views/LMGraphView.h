#pragma once

#include "graph/gl/EAGLView.h"
#include "graph/gl/LMSprite.h"
#include "graph/layout/LMForceDirectedLayout.h"
#include "graph/layout/LMSpringConstraint.h"
#include "graph/model/LMGraph.h"
#include "graph/model/LMListObservation.h"
#include "graph/views/LMGraphFrame.h"
#include "graph/views/LMGraphNodeView.h"
#include "graph/views/LMOverlaySiblingView.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class QTimer;

namespace lumora {

class LMGraphFrameGLPainter;
class LMGraphFrameRasterPainter;
class LMGraphViewDelegate;

// The OpenGL view that shows a graph as a living map. Each display-link tick advances the
// force-directed layout by the time since the previous tick (at most 0.1 s) and draws the frame
// (background, edges, node bodies, then all labels) through a camera of a content offset and a
// zoom scale. On the main thread it copies the layout's positions into the node views and
// publishes the frame that the nodes cover (contentFrame), which the scroll overlay follows.
// Clicks on node views go to the delegate; the listener drags nodes and zooms with a pinch or
// Ctrl+wheel. Events over empty parts of the map pass to the widget set as pass-through target
// (the scroll overlay).
//
// Coordinates: a layout point l is drawn at contentOffset + zoomScale * l (view coordinates,
// origin at the top left, y downwards).
//
// Frames: a frame is read (LMGraphFrame) under the map lock and drawn after it is released,
// with OpenGL or, where OpenGL is a software renderer, with QPainter (the same picture). A frame
// that would show what is on screen already (every node within a quarter pixel of where it is
// drawn, nothing else changed) is neither drawn nor read back, so a settled map costs little
// more than its layout steps. Likewise the node views follow the layout only once it has moved
// one of them by a visible amount.
//
// Locking: the map lock (MapLocker, lockMap / unlockMap) guards the graph's lists, the layout,
// the node views and what a frame reads of the view. The display-link step holds it while the
// layout advances and while the frame is read, never while pixels are made; every main-thread
// change of the graph, the layout or a node view's look takes it (the view's own operations
// do). The context lock (EAGLView::ContextLocker) serialises the drawing of frames and comes
// first: the map lock may be taken inside it, never the other way round, so drawView() asked
// for under the map lock is queued instead. Take the map lock before the particle list's
// lock, never after; never wait for the render thread while holding it.
class LMGraphView : public EAGLView, public LMOverlaySiblingView {
    Q_OBJECT

public:
    using NodeViewFactory = std::function<LMGraphNodeViewPtr(QPointF position, QSizeF size, LMGraphNodePtr node)>;
    using Clock = std::function<double()>;

    explicit LMGraphView(QWidget* parent = nullptr, std::shared_ptr<LMGraph> graph = nullptr);
    ~LMGraphView() override;

    // Holds the map lock for a scope.
    class MapLocker {
    public:
        explicit MapLocker(const LMGraphView& view)
            : view_(view)
        {
            view_.lockMap();
        }
        ~MapLocker() { view_.unlockMap(); }
        MapLocker(const MapLocker&) = delete;
        MapLocker& operator=(const MapLocker&) = delete;

    private:
        const LMGraphView& view_;
    };
    void lockMap() const;
    void unlockMap() const;
    bool holdsMapLockOnThisThread() const;
    // The longest any thread held the map lock (outermost holds) since the last reset.
    std::chrono::nanoseconds longestMapLockHold() const { return std::chrono::nanoseconds(longestMapLockHold_.load()); }
    void resetLongestMapLockHold() { longestMapLockHold_.store(0); }

    // Graph and layout.
    const std::shared_ptr<LMGraph>& graph() const { return graph_; }
    void setGraph(const std::shared_ptr<LMGraph>& graph);
    const std::shared_ptr<LMForceDirectedLayout>& layout() const { return layout_; }
    void setLayout(const std::shared_ptr<LMForceDirectedLayout>& layout);

    // Node views: node view i belongs to node i of the graph.
    const QList<LMGraphNodeViewPtr>& nodeViews() const { return nodeViews_; }
    LMGraphNodeViewPtr nodeViewForNode(const LMGraphNodePtr& node) const;
    LMGraphNodeViewPtr nodeViewForName(const QString& name) const;
    // The first node view, in list order, under the view point.
    LMGraphNodeViewPtr nodeViewAtLocation(QPointF viewPoint) const;
    // New node views are made of this class (LMGraphNodeView or a subclass).
    template <typename T>
    void setNodeViewClass()
    {
        static_assert(std::is_base_of_v<LMGraphNodeView, T>, "node views derive from LMGraphNodeView");
        nodeViewFactory_ = [](QPointF position, QSizeF size, LMGraphNodePtr node) -> LMGraphNodeViewPtr {
            return std::make_shared<T>(position, size, std::move(node));
        };
        nodeViewClassName_ = T::ArchiveClassName;
    }
    // The archive name of the class last set with setNodeViewClass.
    const QString& nodeViewClassName() const { return nodeViewClassName_; }
    void setNodeViewFactory(NodeViewFactory factory);
    // Node-view classes an archive may name: LMGraphNodeView and LMJewelCaseStyledNodeView, and
    // those registered here.
    template <typename T>
    static void registerNodeViewClass()
    {
        registerNodeViewClass(T::ArchiveClassName, [] { return std::make_shared<T>(); },
                              [](LMGraphView& view) { view.setNodeViewClass<T>(); });
    }
    const LMGraphNodeViewPtr& nodeViewBeingDragged() const { return nodeViewBeingDragged_; }
    void setNodeViewBeingDragged(const LMGraphNodeViewPtr& nodeView);
    qsizetype indexOfNodeViewBeingDragged() const { return indexOfNodeViewBeingDragged_; }

    // Positions (layout coordinates).
    QPointF positionOfNode(const LMGraphNodePtr& node) const;
    void setPositionOfNode(const LMGraphNodePtr& node, QPointF point, bool anchorIt = false);
    QPointF centerInLayoutCoordinates() const;
    void setCenterInLayoutCoordinates(QPointF center, bool redraw = true);
    QPointF viewToLayout(QPointF viewPoint) const;

    // Focus: a spring holding the focused node near where it was focused.
    void focusOnNode(const LMGraphNodePtr& node);
    void focusOnNodeView(const LMGraphNodeViewPtr& nodeView);
    void releaseFocus();
    LMGraphNodeViewPtr focusedNodeView() const;
    LMGraphNodePtr focusedNode() const;
    void setFocusConstraintAnchorPoint(QPointF point);
    const LMSpringConstraintPtr& focusConstraint() const { return focusConstraint_; }
    void flashNodeView(const LMGraphNodeViewPtr& nodeView, double seconds);

    // Camera.
    QPointF contentOffset() const override { return contentOffset_; }
    void setContentOffset(QPointF offset, bool redraw) override;
    using LMOverlaySiblingView::setContentOffset;
    float zoomScale() const override { return zoomScale_; }
    void setZoomScale(float scale, bool redraw = true);
    void setZoomScale(float scale, QPointF keepPointCentered, bool redraw);
    float minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(float scale);
    float maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(float scale);
    float defaultZoomScale() const { return defaultZoomScale_; }
    // Above 0: scales within 0.05 of it snap to it. 0 or less: no snapping.
    void setDefaultZoomScale(float scale) { defaultZoomScale_ = scale; }
    QRectF contentFrame() const override { return contentFrame_; }
    void setContentFrame(const QRectF& frame) override;
    // Copies the layout's positions into the node views and publishes the frame they cover.
    void updateContentFrame();
    void magnify(double magnification, QPointF location) override;

    // Look. The node settings apply to node views made afterwards.
    QSizeF nodeSize() const { return nodeSize_; }
    void setNodeSize(QSizeF size) { nodeSize_ = size; }
    double nodeCornerRadius() const { return nodeCornerRadius_; }
    void setNodeCornerRadius(double radius) { nodeCornerRadius_ = radius; }
    unsigned nodeLineBreakMode() const { return nodeLineBreakMode_; }
    void setNodeLineBreakMode(unsigned mode) { nodeLineBreakMode_ = mode; }
    LMGraphNodeShape nodeShape() const { return nodeShape_; }
    void setNodeShape(LMGraphNodeShape shape) { nodeShape_ = shape; }
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width) { strokeWidth_ = width; }
    QColor glowColor() const { return glowColor_; }
    void setGlowColor(const QColor& color) { glowColor_ = color; }
    QColor edgeColor() const { return edgeColor_; }
    void setEdgeColor(const QColor& color);
    double edgeWidth() const { return edgeWidth_; }
    // 0 or less is stored as 0.
    void setEdgeWidth(double width);
    double padding() const { return padding_; }
    void setPadding(double padding) { padding_ = padding; }
    QColor secondaryBackgroundColor() const { return secondaryBackgroundColor_; }
    void setSecondaryBackgroundColor(const QColor& color);
    void setBackgroundColor(const QColor& color) override;
    int backgroundStyle() const { return backgroundStyle_; }
    void setBackgroundStyle(int style) { backgroundStyle_ = style; }
    // Drawn over the whole view at the start of each frame; a null image removes it.
    void setBackgroundImage(const QImage& picture);
    const LMSprite* backgroundImage() const { return backgroundImage_.get(); }

    // Not owned; cleared by an owner that goes first.
    LMGraphViewDelegate* delegate() const { return delegate_; }
    void setDelegate(LMGraphViewDelegate* delegate) { delegate_ = delegate; }

    // Mouse and wheel events over empty parts of the map go to this widget (the scroll
    // overlay's viewport).
    void setEventPassThroughTarget(QWidget* target) { passThroughTarget_ = target; }

    // Asks for a frame on the main thread soon (several requests make one frame).
    void setNeedsDisplay();

    void step() override;
    void drawView() override;
    void processSingleTapOnNodeView(const LMGraphNodeViewPtr& nodeView);
    void applyAffineTransform(const QTransform& transform);

    // Archive: the EAGLView keys, then "graph", "layout", "nodeViews", "focusConstraint",
    // "contentOffset", "maximumZoomScale", "minimumZoomScale", "zoomScale" (a stored 0 reads
    // back as 1.0) and "nodeViewClass" (a missing or unknown name reads back as
    // LMGraphNodeView). Read back, the archived node views take the places of the ones made
    // for the archived graph where they belong to the same node.
    QString archiveClassName() const override { return QStringLiteral("LMGraphView"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // Lets an archive reader make graph views and every class inside them.
    static void allowArchiveClasses(KeyedUnarchiver& coder);

    // Test hooks: the clock the step reads (seconds, monotonic), the double-click interval in
    // milliseconds, and the time the last step advanced the layout by.
    void setClockForTesting(Clock clock) { clock_ = std::move(clock); }
    void setDoubleClickIntervalForTesting(int milliseconds) { doubleClickIntervalMs_ = milliseconds; }
    double lastAdvanceForTesting() const { return lastAdvance_; }
    int doubleClickInterval() const;

signals:
    void contentFrameChanged(const QRectF& frame);

protected:
    bool prepareFrame(bool forced) override;
    void render() override;
    bool canRenderWithoutOpenGL() const override { return true; }
    void renderIntoImage(QImage& image) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    static void registerNodeViewClass(const QString& name, std::function<LMGraphNodeViewPtr()> makeEmpty,
                                      std::function<void(LMGraphView&)> select);
    void attachNodeView(const LMGraphNodeViewPtr& view);
    void pressMouse(QMouseEvent* event, bool doubleClick);
    void rightMouseDown(QPointF location);
    void nodesChanged(const LMListChange& change);
    void addNodeViewsAsNeeded();
    void cancelPendingSingleTap(const LMGraphNodeView* nodeView);
    bool forwardToPassThrough(QEvent* event);
    QRectF visibleLayoutRect() const;
    // Reads what the next frame shows; under the map lock.
    void readFrame(LMGraphFrame& frame);
    void readEdges(LMGraphFrame& frame) const;
    void readNodes(LMGraphFrame& frame);
    // Whether the layout has moved a node view by a visible amount (or the node views changed)
    // since the node views were last given the layout's positions; under the map lock.
    bool nodeViewsLagBehindLayout() const;

    std::shared_ptr<LMGraph> graph_;
    LMListObservation nodesObservation_;
    std::shared_ptr<LMForceDirectedLayout> layout_;
    QList<LMGraphNodeViewPtr> nodeViews_;
    LMSpringConstraintPtr focusConstraint_;
    QPointF contentOffset_;
    float zoomScale_ = 1.0f;
    float minimumZoomScale_ = 0.1f;
    float maximumZoomScale_ = 1.0f;
    float defaultZoomScale_ = -1.0f;
    QRectF contentFrame_;
    double padding_ = 0;
    LMGraphViewDelegate* delegate_ = nullptr;
    NodeViewFactory nodeViewFactory_;
    QString nodeViewClassName_;
    QSizeF nodeSize_{80, 80};
    double nodeCornerRadius_ = 8.0;
    unsigned nodeLineBreakMode_ = 0;
    LMGraphNodeShape nodeShape_ = LMGraphNodeShapeEllipse;
    double strokeWidth_ = 4.0;
    QColor glowColor_;
    QColor edgeColor_{Qt::black};
    double edgeWidth_ = 2.0;
    LMSpritePtr backgroundImage_;
    QColor secondaryBackgroundColor_{Qt::lightGray};
    int backgroundStyle_ = 1;
    LMGraphNodeViewPtr nodeViewBeingDragged_;
    qsizetype indexOfNodeViewBeingDragged_ = LMGraph::NotFound;

    Clock clock_;
    double lastSteppedAt_ = -1.0;
    double lastAdvance_ = 0;

    // Events.
    int doubleClickIntervalMs_ = -1;
    int clickCount_ = 0;
    QElapsedTimer lastPress_;
    QPointF lastPressPosition_;
    const LMGraphNodeView* lastPressedView_ = nullptr;
    QPointF lastMousePosition_;
    QHash<const LMGraphNodeView*, QTimer*> pendingSingleTaps_;
    QPointer<QWidget> passThroughTarget_;
    bool passingThrough_ = false;

    std::atomic<bool> contentFrameUpdatePending_{false};
    std::atomic<bool> redrawPending_{false};
    qsizetype nodeViewsOfContentFrame_ = -1;

    // The map lock and what it measures.
    mutable std::recursive_mutex mapLock_;
    mutable std::atomic<std::thread::id> mapLockOwner_{};
    mutable int mapLockDepth_ = 0;
    mutable std::chrono::steady_clock::time_point mapLockTakenAt_;
    mutable std::atomic<int64_t> longestMapLockHold_{0};

    // Under the context lock: the frame on screen and what draws frames.
    LMGraphFrame shownFrame_;
    bool hasShownFrame_ = false;
    std::unique_ptr<LMGraphFrameGLPainter> glPainter_;
    std::unique_ptr<LMGraphFrameRasterPainter> rasterPainter_;
};

} // namespace lumora
