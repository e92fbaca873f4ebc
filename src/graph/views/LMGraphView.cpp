/*
 * Shows a graph as a map that can be moved, zoomed and dragged, running a force layout and turning
 * its result into frames to paint. step() advances the layout and asks for a drawing;
 * prepareFrame() copies what is in view into an LMGraphFrame under the map lock, and the painters
 * work from that copy. Layout positions reach the node views through updateContentFrame(), queued
 * on the widget's own thread. Node view i stands for node i of the graph, and lookups, edges and
 * dragging rest on that pairing. Where both locks are involved, the context lock comes before the
 * map lock.
 */
#include "graph/views/LMGraphView.h"

#include "graph/views/LMGraphFrameGLPainter.h"
#include "graph/views/LMGraphFrameRasterPainter.h"
#include "graph/views/LMGraphViewDelegate.h"
#include "platform/Log.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Presses farther apart than this are not one multi-click.
constexpr double kClickSlop = 5.0;

} // namespace

LMGraphView::LMGraphView(QWidget* parent, std::shared_ptr<LMGraph> graph)
    : EAGLView(parent)
{
    // The factory, the layout and the focus constraint must all be in place before setGraph() at
    // the end, which builds node views with the first and hands the graph and the constraint to
    // the layout.
    setNodeViewClass<LMGraphNodeView>();
    // Negative values mean "not set": the first step() then only notes the time instead of
    // advancing the layout, and setZoomScale() snaps to no default scale.
    lastSteppedAt_ = -1.0;
    defaultZoomScale_ = -1.0f;
    minimumZoomScale_ = 0.1f;
    maximumZoomScale_ = 1.0f;
    zoomScale_ = 1.0f;
    glowColor_ = QColor::fromRgbF(0.0f, 0.5f, 1.0f, 1.0f);
    layout_ = std::make_shared<LMForceDirectedLayout>();
    focusConstraint_ = std::make_shared<LMSpringConstraint>(nullptr, QPointF(width() / 2.0, height() / 2.0));
    layout_->addConstraint(focusConstraint_);
    clock_ = monotonicSeconds;
    setMouseTracking(false);
    setGraph(graph);
}

// The display link goes first, so that no step or frame starts while members are torn down. The
// context lock is released again before the map lock is taken, which keeps to the order used for
// drawing.
LMGraphView::~LMGraphView()
{
    // The render thread calls step() and draws frames, which use this object's members.
    invalidateDisplayLink();
    {
        // The painters' textures go while their context is current.
        ContextLocker lock(*this);
        glPainter_.reset();
        rasterPainter_.reset();
        shownFrame_ = LMGraphFrame();
    }
    MapLocker lock(*this);
    setGraph(nullptr);
    nodeViewBeingDragged_.reset();
    nodeViews_.clear();
    backgroundImage_.reset();
}

// The map lock ------------------------------------------------------------------------------

void LMGraphView::lockMap() const
{
    // The depth and the start time are touched only while the mutex is held, so they need no
    // protection of their own. Nested calls on one thread just raise the depth; owner and time are
    // those of the outermost call.
    mapLock_.lock();
    if (mapLockDepth_++ == 0) {
        mapLockOwner_.store(std::this_thread::get_id());
        mapLockTakenAt_ = std::chrono::steady_clock::now();
    }
}

void LMGraphView::unlockMap() const
{
    if (--mapLockDepth_ == 0) {
        const int64_t held =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - mapLockTakenAt_)
                .count();
        // Keeps the longest outermost hold seen so far. A failed exchange reloads the current
        // maximum into longest, so the loop ends as soon as this hold is stored or another one
        // turns out to be at least as long.
        int64_t longest = longestMapLockHold_.load();
        while (held > longest && !longestMapLockHold_.compare_exchange_weak(longest, held)) {
        }
        mapLockOwner_.store(std::thread::id());
    }
    mapLock_.unlock();
}

// Can be asked without the lock: only the calling thread ever stores its own id here, and it
// clears the id before unlocking, so the answer cannot be upset by what other threads do
// meanwhile.
bool LMGraphView::holdsMapLockOnThisThread() const
{
    return mapLockOwner_.load() == std::this_thread::get_id();
}

// Graph and layout ------------------------------------------------------------------------

void LMGraphView::setGraph(const std::shared_ptr<LMGraph>& graph)
{
    // Takes the old graph down completely before the new one is attached: views, drag state,
    // layout and observer go first, so no change notice of the old graph can reach views of the
    // new one. Passing the current graph does nothing, which also keeps its positions from being
    // randomized again; passing null leaves the view empty.
    MapLocker lock(*this);
    if (graph == graph_) {
        return;
    }
    for (const auto& view : nodeViews_) {
        view->releaseTextures();
    }
    nodeViews_.clear();
    setNodeViewBeingDragged(nullptr);
    layout_->setGraph(nullptr);
    nodesObservation_.reset();
    graph_.reset();
    if (!graph) {
        return;
    }
    graph_ = graph;
    nodesObservation_ = graph_->addObserver(LMGraph::NodesKey, [this](const LMListChange& change) {
        nodesChanged(change);
    });
    layout_->setGraph(graph_);
    // The layout drops its constraints when its graph changes.
    layout_->addConstraint(focusConstraint_);
    // Only the layout gets these starting positions, spread from 184 to 584 on both axes. The node
    // views are created at (0, 0) and take over the layout's positions in updateContentFrame().
    layout_->randomizeInRect(QRectF(184, 184, 400, 400));
    addNodeViewsAsNeeded();
}

void LMGraphView::setLayout(const std::shared_ptr<LMForceDirectedLayout>& layout)
{
    MapLocker lock(*this);
    if (!layout || layout == layout_) {
        return;
    }
    // The view adopts the graph the new layout brings along. The local pointer keeps that graph
    // while setGraph(nullptr) detaches the old layout; only then may layout_ be swapped, since
    // setGraph() works on whatever layout_ holds at the time. A layout without a graph leaves the
    // view without one too.
    const std::shared_ptr<LMGraph> graph = layout->graph();
    setGraph(nullptr);
    layout_ = layout;
    setGraph(graph);
}

// Keeps the list of node views parallel to the graph's nodes. Prior notices are skipped because
// the list has not changed yet. An insertion builds views only for indexes past the present end of
// nodeViews_, so it relies on nodes being appended.
void LMGraphView::nodesChanged(const LMListChange& change)
{
    if (change.isPrior) {
        return;
    }
    MapLocker lock(*this);
    if (change.kind == LMListChangeKind::Insertion) {
        addNodeViewsAsNeeded();
        return;
    }
    if (change.kind != LMListChangeKind::Removal || change.indexes.isEmpty()) {
        return;
    }
    // Going from the last index to the first keeps the remaining ones valid: to remove 1 and 3,
    // view 3 goes first and view 1 is still at index 1. In the other order, the view wanted as 3
    // would already have moved to 2.
    for (auto it = change.indexes.rbegin(); it != change.indexes.rend(); ++it) {
        if (*it >= 0 && *it < nodeViews_.size()) {
            if (nodeViews_.at(*it) == nodeViewBeingDragged_) {
                setNodeViewBeingDragged(nullptr);
            }
            nodeViews_.at(*it)->releaseTextures();
            nodeViews_.removeAt(*it);
        }
    }
    releaseFocus();
    // The map lock is still held here, so drawView() does not draw at once but queues the drawing
    // for later.
    drawView();
}

// Starts at the number of existing views, so calling it again with nothing new adds nothing. With
// 3 views and 5 nodes it builds views for nodes 3 and 4. Look settings are copied into each view
// as it is made.
void LMGraphView::addNodeViewsAsNeeded()
{
    if (!graph_) {
        return;
    }
    const qsizetype count = graph_->countOfNodes();
    QList<LMGraphNodeViewPtr> added;
    for (qsizetype i = nodeViews_.size(); i < count; ++i) {
        const LMGraphNodePtr node = graph_->objectInNodesAtIndex(i);
        LMGraphNodeViewPtr view = nodeViewFactory_ ? nodeViewFactory_(QPointF(0, 0), nodeSize_, node) : nullptr;
        if (!view) {
            LMLog(QStringLiteral("Freshly allocated nodeView is nil. How on Earth did this happen???"));
            LMLog(QStringLiteral("nodeViewClass = %1").arg(QStringLiteral("custom factory")));
            LMLog(QStringLiteral("node = %1").arg(node ? node->description() : QStringLiteral("(null)")));
            // Node view i must stay the view of node i: fall back to the plain class.
            view = std::make_shared<LMGraphNodeView>(QPointF(0, 0), nodeSize_, node);
        }
        view->setCornerRadius(nodeCornerRadius_);
        view->setLineBreakMode(nodeLineBreakMode_);
        view->setShape(nodeShape_);
        view->setShadowColor(glowColor_);
        view->setStrokeWidth(strokeWidth_);
        attachNodeView(view);
        added.append(view);
    }
    nodeViews_.append(added);
}

// Node views --------------------------------------------------------------------------------

LMGraphNodeViewPtr LMGraphView::nodeViewForNode(const LMGraphNodePtr& node) const
{
    if (!graph_ || !node) {
        return nullptr;
    }
    const qsizetype index = graph_->indexOfNode(node);
    if (index == LMGraph::NotFound || index < 0 || index >= nodeViews_.size()) {
        return nullptr;
    }
    const LMGraphNodeViewPtr& view = nodeViews_.at(index);
    if (view->node() != node) {
        QStringList views;
        for (const auto& v : nodeViews_) {
            views.append(v->description());
        }
        QStringList nodes;
        for (const auto& n : graph_->nodeEnumerator()) {
            nodes.append(n->description());
        }
        LMLog(views.join(QStringLiteral(", ")));
        LMLog(nodes.join(QStringLiteral(", ")));
        qFatal("node and node view list are out of sync");
    }
    return view;
}

LMGraphNodeViewPtr LMGraphView::nodeViewForName(const QString& name) const
{
    return graph_ ? nodeViewForNode(graph_->nodeByName(name)) : nullptr;
}

// Tests the node shapes in layout coordinates, in list order; where nodes overlap, the one with
// the lowest index is found.
LMGraphNodeViewPtr LMGraphView::nodeViewAtLocation(QPointF viewPoint) const
{
    const QPointF p = viewToLayout(viewPoint);
    for (const auto& view : nodeViews_) {
        if (view->containsPoint(p)) {
            return view;
        }
    }
    return nullptr;
}

// An empty factory is ignored and the previous one stays. Views that exist already are kept; the
// new factory serves only nodes that get their view later.
void LMGraphView::setNodeViewFactory(NodeViewFactory factory)
{
    if (factory) {
        nodeViewFactory_ = std::move(factory);
    }
}

void LMGraphView::setNodeViewBeingDragged(const LMGraphNodeViewPtr& nodeView)
{
    if (nodeView == nodeViewBeingDragged_) {
        return;
    }
    nodeViewBeingDragged_ = nodeView;
    indexOfNodeViewBeingDragged_ =
        nodeView && graph_ ? graph_->indexOfNode(nodeView->node()) : LMGraph::NotFound;
}

// Positions ---------------------------------------------------------------------------------

QPointF LMGraphView::positionOfNode(const LMGraphNodePtr& node) const
{
    const LMGraphNodeViewPtr view = nodeViewForNode(node);
    return view ? view->positionInLayoutCoordinates() : QPointF(0, 0);
}

void LMGraphView::setPositionOfNode(const LMGraphNodePtr& node, QPointF point, bool anchorIt)
{
    MapLocker lock(*this);
    const LMGraphNodeViewPtr view = nodeViewForNode(node);
    if (!view) {
        return;
    }
    const qsizetype index = graph_->indexOfNode(node);
    // View and layout must both get the point: with only the view moved, the next
    // updateContentFrame() would put it back where the layout has the node.
    view->setPositionInLayoutCoordinates(point);
    layout_->setPositionOfNodeWithIndex(index, point);
    if (anchorIt) {
        layout_->anchorNodeWithIndex(index);
    }
}

// Inverts view = layout * zoom + offset. With offset (100, 50) and zoom 0.5, the view point (200,
// 150) becomes (100, 100) after the shift and (200, 200) in the layout.
QPointF LMGraphView::viewToLayout(QPointF v) const
{
    const QPointF shifted = v - contentOffset_;
    if (zoomScale_ == 1.0f) {
        return shifted;
    }
    return shifted / static_cast<double>(zoomScale_);
}

QPointF LMGraphView::centerInLayoutCoordinates() const
{
    return viewToLayout(QPointF(width() / 2.0, height() / 2.0));
}

void LMGraphView::setCenterInLayoutCoordinates(QPointF c, bool redraw)
{
    // Solves the same mapping for the offset that puts c in the middle. For a width of 800, zoom
    // 0.5 and c.x = 300 the offset is 400 - 150 = 250, and (400 - 250) / 0.5 gives 300 again.
    setContentOffset(QPointF(width() / 2.0 - zoomScale_ * c.x(), height() / 2.0 - zoomScale_ * c.y()), redraw);
}

// Focus -------------------------------------------------------------------------------------

void LMGraphView::focusOnNode(const LMGraphNodePtr& node)
{
    MapLocker lock(*this);
    releaseFocus();
    if (!graph_ || !node) {
        return;
    }
    const qsizetype index = graph_->indexOfNode(node);
    const LMParticlePtr particle = index == LMGraph::NotFound ? nullptr : layout_->objectInParticlesAtIndex(index);
    if (!particle) {
        return;
    }
    focusConstraint_->setParticle(particle);
    // Anchoring at the particle's present position means that focusing alone does not pull the
    // node anywhere; it moves once setFocusConstraintAnchorPoint() gives another point.
    focusConstraint_->setAnchorPoint(particle->position());
    if (const LMGraphNodeViewPtr view = focusedNodeView()) {
        view->setShadow(true);
    }
}

void LMGraphView::focusOnNodeView(const LMGraphNodeViewPtr& nodeView)
{
    focusOnNode(nodeView ? nodeView->node() : nullptr);
}

void LMGraphView::releaseFocus()
{
    MapLocker lock(*this);
    // The shadow has to go before the particle is cleared, because focusedNodeView() finds the
    // view by that particle.
    if (const LMGraphNodeViewPtr view = focusedNodeView()) {
        view->setShadow(false);
    }
    focusConstraint_->setParticle(nullptr);
}

LMGraphNodeViewPtr LMGraphView::focusedNodeView() const
{
    const LMParticlePtr& particle = focusConstraint_->particle();
    if (!particle || !layout_->particles()) {
        return nullptr;
    }
    // The two lists can differ in length for a moment while the graph changes, so the search stays
    // within the shorter one.
    const qsizetype count = std::min<qsizetype>(nodeViews_.size(), graph_ ? graph_->countOfNodes() : 0);
    for (qsizetype i = 0; i < count; ++i) {
        if (layout_->objectInParticlesAtIndex(i) == particle) {
            return nodeViews_.at(i);
        }
    }
    return nullptr;
}

LMGraphNodePtr LMGraphView::focusedNode() const
{
    const LMGraphNodeViewPtr view = focusedNodeView();
    return view ? view->node() : nullptr;
}

void LMGraphView::setFocusConstraintAnchorPoint(QPointF point)
{
    MapLocker lock(*this);
    focusConstraint_->setAnchorPoint(point);
}

void LMGraphView::flashNodeView(const LMGraphNodeViewPtr& nodeView, double seconds)
{
    if (!nodeView) {
        return;
    }
    MapLocker lock(*this);
    if (nodeView->pulsating()) {
        return;
    }
    nodeView->setShadowColor(glowColor_);
    nodeView->flashForTimeInterval(seconds);
    setNeedsDisplay();
}

// Camera ------------------------------------------------------------------------------------

void LMGraphView::setContentOffset(QPointF offset, bool redraw)
{
    if (offset == contentOffset_) {
        return;
    }
    {
        MapLocker lock(*this);
        contentOffset_ = offset;
    }
    // Drawn after the lock's block has ended: under the map lock drawView() would only queue the
    // frame.
    if (redraw) {
        drawView();
    }
}

void LMGraphView::setZoomScale(float scale, bool redraw)
{
    if (scale == zoomScale_) {
        return;
    }
    {
        MapLocker lock(*this);
        zoomScale_ = scale;
        // Scales close to the default snap to it, so with a default of 0.5 a request for 0.53
        // gives 0.5. The limits are applied afterwards and therefore win over the default.
        if (defaultZoomScale_ > 0 && std::fabs(zoomScale_ - defaultZoomScale_) < 0.05f) {
            zoomScale_ = defaultZoomScale_;
        }
        if (zoomScale_ > maximumZoomScale_) {
            zoomScale_ = maximumZoomScale_;
        }
        if (zoomScale_ < minimumZoomScale_) {
            zoomScale_ = minimumZoomScale_;
        }
    }
    if (redraw) {
        setNeedsDisplay();
    }
}

void LMGraphView::setZoomScale(float scale, QPointF p, bool redraw)
{
    const float old = zoomScale_;
    if (old == 0.0f) {
        return;
    }
    const QPointF o = contentOffset_;
    setZoomScale(scale, false);
    const float lx = static_cast<float>((p.x() - o.x()) / old);
    const float ly = static_cast<float>((p.y() - o.y()) / old);
    const float d = zoomScale_ - old;
    setContentOffset(QPointF(o.x() - lx * d, o.y() - ly * d));
    if (redraw) {
        setNeedsDisplay();
    }
}

void LMGraphView::setMinimumZoomScale(float m)
{
    if (m == minimumZoomScale_) {
        return;
    }
    if (m <= 0) {
        LMLog(QStringLiteral("minimumZoomScale must be greater than 0"));
        return;
    }
    // The other limit moves out of the way first, so minimum never exceeds maximum when
    // setZoomScale() applies both. With limits 0.1 to 1.0, a minimum of 2.0 raises the maximum to
    // 2.0, then the minimum, and at last the scale itself.
    if (m > maximumZoomScale_) {
        setMaximumZoomScale(m);
    }
    minimumZoomScale_ = m;
    if (m > zoomScale_) {
        setZoomScale(m);
    }
}

void LMGraphView::setMaximumZoomScale(float m)
{
    if (m == maximumZoomScale_) {
        return;
    }
    if (m <= 0) {
        LMLog(QStringLiteral("maximumZoomScale must be greater than 0"));
        return;
    }
    if (minimumZoomScale_ > m) {
        setMinimumZoomScale(m);
    }
    maximumZoomScale_ = m;
    if (zoomScale_ > m) {
        setZoomScale(m);
    }
}

void LMGraphView::setContentFrame(const QRectF& frame)
{
    {
        MapLocker lock(*this);
        contentFrame_ = frame;
    }
    // Observers and slots are called with this method's lock released, as they may change the
    // camera or ask for a drawing.
    notifyContentFrameObservers();
    emit contentFrameChanged(frame);
}

// Brings the node views to where the layout has their nodes and takes the box around them all. Two
// 80 by 80 nodes at (0, 0) and (200, 100) give -40 to 240 across and -40 to 140 down, before
// padding is added on each side. The number of views is noted so that nodeViewsLagBehindLayout()
// notices added or removed nodes even when none has moved.
void LMGraphView::updateContentFrame()
{
    QRectF frame;
    {
        MapLocker lock(*this);
        nodeViewsOfContentFrame_ = nodeViews_.size();
        for (qsizetype i = 0; i < nodeViews_.size(); ++i) {
            const LMGraphNodeViewPtr& view = nodeViews_.at(i);
            view->setPositionInLayoutCoordinates(layout_->positionOfNodeWithIndex(i));
            frame = i == 0 ? view->bounds() : frame.united(view->bounds());
        }
    }
    if (nodeViews_.isEmpty()) {
        setContentFrame(QRectF(0, 0, 0, 0));
        return;
    }
    frame.adjust(-padding_, -padding_, padding_, padding_);
    // Outside the lock: the overlay that follows may move the camera, which draws.
    setContentFrame(frame);
}

void LMGraphView::magnify(double magnification, QPointF location)
{
    // The exponential makes equal steps equal factors: +0.1 multiplies the scale by about 1.105,
    // and -0.1 afterwards undoes it, as long as neither a limit nor the default scale steps in.
    const float scale = static_cast<float>(std::exp(magnification) * zoomScale_);
    setZoomScale(scale, location, true);
}

// Look --------------------------------------------------------------------------------------

void LMGraphView::setEdgeColor(const QColor& color)
{
    MapLocker lock(*this);
    edgeColor_ = color;
}

void LMGraphView::setEdgeWidth(double width)
{
    MapLocker lock(*this);
    edgeWidth_ = width > 0 ? width : 0;
}

void LMGraphView::setSecondaryBackgroundColor(const QColor& color)
{
    if (color == secondaryBackgroundColor_) {
        return;
    }
    secondaryBackgroundColor_ = color;
    setNeedsDisplay();
}

void LMGraphView::setBackgroundColor(const QColor& color)
{
    if (color == backgroundColor()) {
        return;
    }
    EAGLView::setBackgroundColor(color);
    setNeedsDisplay();
}

void LMGraphView::setBackgroundImage(const QImage& picture)
{
    if (!backgroundImage_ && picture.isNull()) {
        return;
    }
    MapLocker lock(*this);
    backgroundImage_ = LMSprite::fromPicture(picture);
}

void LMGraphView::setNeedsDisplay()
{
    // Many requests before the event loop gets round to it become one drawing. The flag is cleared
    // before drawing, so a request made during the drawing queues another one and is not lost. The
    // queued call runs on the widget's thread and is dropped if the widget is destroyed first.
    if (redrawPending_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            redrawPending_.store(false);
            drawView();
        },
        Qt::QueuedConnection);
}

void LMGraphView::applyAffineTransform(const QTransform& transform)
{
    MapLocker lock(*this);
    // Layout and views are transformed together under one lock, so no frame or step sees them
    // apart.
    layout_->applyAffineTransform(transform);
    for (const auto& view : nodeViews_) {
        view->applyAffineTransform(transform);
    }
}

// Frame -------------------------------------------------------------------------------------

namespace {

// How far a node may stand from where it is drawn, in view pixels, before the picture counts as
// changed: a quarter pixel, which nobody sees on a map at rest.
constexpr double kVisibleShift = 0.25;

} // namespace

void LMGraphView::step()
{
    bool nodeViewsLag = false;
    {
        MapLocker lock(*this);
        const double now = clock_();
        if (lastSteppedAt_ > 0) {
            // A clock that went backwards, or a long pause, must not throw the layout about.
            lastAdvance_ = std::clamp(now - lastSteppedAt_, 0.0, 0.1);
            layout_->advanceBy(lastAdvance_);
        }
        lastSteppedAt_ = now;
        nodeViewsLag = nodeViewsLagBehindLayout();
    }
    drawView();
    // Never wait for the main thread here: it may be waiting for the lock.
    if (nodeViewsLag && !contentFrameUpdatePending_.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                contentFrameUpdatePending_.store(false);
                updateContentFrame();
            },
            Qt::QueuedConnection);
    }
}

bool LMGraphView::nodeViewsLagBehindLayout() const
{
    if (nodeViews_.size() != nodeViewsOfContentFrame_) {
        return true;
    }
    // The tolerance is converted to layout units: a quarter pixel is 0.5 units at zoom 0.5 and 2.5
    // units at 0.1. The lower bound on the scale prevents a division by zero.
    const double tolerance = kVisibleShift / std::max(1e-6, static_cast<double>(zoomScale_));
    const qsizetype count = std::min<qsizetype>(nodeViews_.size(), graph_ ? graph_->countOfNodes() : 0);
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF drawn = nodeViews_.at(i)->positionInLayoutCoordinates();
        const QPointF laidOut = layout_->positionOfNodeWithIndex(i);
        if (std::fabs(drawn.x() - laidOut.x()) > tolerance || std::fabs(drawn.y() - laidOut.y()) > tolerance) {
            return true;
        }
    }
    return false;
}

void LMGraphView::drawView()
{
    // The context lock comes before the map lock: a frame asked for under the map lock (inside
    // a graph change, say) is drawn a moment later instead.
    if (holdsMapLockOnThisThread()) {
        setNeedsDisplay();
        return;
    }
    EAGLView::drawView();
}

bool LMGraphView::prepareFrame(bool forced)
{
    LMGraphFrame next;
    {
        MapLocker lock(*this);
        readFrame(next);
    }
    // A frame that is not taken is thrown away, and the next one is again compared with the last
    // frame taken. Slow drift therefore adds up until it passes the quarter pixel, instead of
    // being missed step by step.
    if (!forced && hasShownFrame_ && next.looksLike(shownFrame_, kVisibleShift)) {
        return false;
    }
    shownFrame_ = std::move(next);
    hasShownFrame_ = true;
    return true;
}

QRectF LMGraphView::visibleLayoutRect() const
{
    const QPointF topLeft = viewToLayout(QPointF(0, 0));
    const QPointF bottomRight = viewToLayout(QPointF(backingWidth(), backingHeight()));
    return QRectF(topLeft, bottomRight).normalized();
}

// Must run under the map lock, as it reads the camera, the graph and the node views together.
// Without a graph only the background and general settings are filled in. The size is at least 1
// by 1.
void LMGraphView::readFrame(LMGraphFrame& frame)
{
    frame.size = QSize(std::max(1, backingWidth()), std::max(1, backingHeight()));
    frame.clearColor = backgroundColor();
    frame.opaque = isOpaque();
    frame.debug = debugMode();
    frame.background = backgroundImage_;
    frame.hasGraph = graph_ != nullptr;
    if (!graph_) {
        return;
    }
    frame.contentOffset = contentOffset_;
    frame.zoomScale = zoomScale_;
    frame.contentFrame = contentFrame_;
    readEdges(frame);
    readNodes(frame);
}

void LMGraphView::readEdges(LMGraphFrame& frame) const
{
    const qsizetype viewCount = nodeViews_.size();
    frame.edgeColor = edgeColor_;
    frame.edgeLineWidth = static_cast<float>(zoomScale_ * edgeWidth_);
    // Four floats an edge: x and y of both ends, in layout coordinates. The line width, by
    // contrast, has the zoom already applied.
    frame.edgeVertices.reserve(static_cast<size_t>(graph_->countOfEdges()) * 4);
    for (const LMGraphEdgePtr& edge : graph_->edgeEnumerator()) {
        const qsizetype s = graph_->indexOfNode(edge->sourceIdentity());
        const qsizetype t = graph_->indexOfNode(edge->targetIdentity());
        // An edge is left out while either end has no node or no view yet. The ends come from the
        // node views rather than the layout, so lines meet the nodes where these are drawn.
        if (s == LMGraph::NotFound || t == LMGraph::NotFound || s >= viewCount || t >= viewCount) {
            continue;
        }
        const QPointF a = nodeViews_.at(s)->positionInLayoutCoordinates();
        const QPointF b = nodeViews_.at(t)->positionInLayoutCoordinates();
        frame.edgeVertices.insert(frame.edgeVertices.end(), {static_cast<float>(a.x()), static_cast<float>(a.y()),
                                                             static_cast<float>(b.x()), static_cast<float>(b.y())});
    }
}

void LMGraphView::readNodes(LMGraphFrame& frame)
{
    // Nodes far outside the view cost nothing but their (one-time) sprites.
    const QRectF visible = visibleLayoutRect();
    const auto onScreen = [&visible](const LMGraphNodeView& view) {
        const QRectF b = view.bounds();
        // Room for the label (up to twice the node's width) and the pulse ring.
        return b.adjusted(-b.width() - 10, -b.height() - 10, b.width() + 10, b.height() + 10).intersects(visible);
    };
    // Bodies, then every label above every body.
    const qsizetype viewCount = nodeViews_.size();
    // Remembers the decision of the first pass, so a node's body and label are in the frame
    // together or not at all.
    std::vector<char> shown(static_cast<size_t>(viewCount));
    frame.bodies.reserve(static_cast<size_t>(viewCount));
    for (qsizetype i = 0; i < viewCount; ++i) {
        LMGraphNodeView& view = *nodeViews_.at(i);
        shown[i] = onScreen(view);
        if (shown[i]) {
            view.addToFrame(frame, true);
        }
    }
    frame.labels.reserve(static_cast<size_t>(viewCount));
    for (qsizetype i = 0; i < viewCount; ++i) {
        if (shown[i]) {
            nodeViews_.at(i)->addLabelToFrame(frame);
        }
    }
}

// Paints from shownFrame_ alone and takes no map lock, so the graph may change while painting goes
// on. The painter is made at the first drawing, like the one in renderIntoImage().
void LMGraphView::render()
{
    if (!glPainter_) {
        glPainter_ = std::make_unique<LMGraphFrameGLPainter>();
    }
    glPainter_->paint(shownFrame_);
}

void LMGraphView::renderIntoImage(QImage& image)
{
    if (!rasterPainter_) {
        rasterPainter_ = std::make_unique<LMGraphFrameRasterPainter>();
    }
    rasterPainter_->paint(shownFrame_, image);
}

// Events ------------------------------------------------------------------------------------

int LMGraphView::doubleClickInterval() const
{
    return doubleClickIntervalMs_ >= 0 ? doubleClickIntervalMs_ : QApplication::doubleClickInterval();
}

// Sends a copy of a mouse or wheel event to the target widget, with the position worked out again
// from the global one because the two widgets may have different origins. True means the event was
// sent, not that the target accepted it; false means no target or another kind of event.
bool LMGraphView::forwardToPassThrough(QEvent* event)
{
    QWidget* target = passThroughTarget_;
    if (!target) {
        return false;
    }
    if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
        const QPointF local = target->mapFromGlobal(mouse->globalPosition());
        QMouseEvent forwarded(mouse->type(), local, mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                              mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        QCoreApplication::sendEvent(target, &forwarded);
        return true;
    }
    if (auto* wheel = dynamic_cast<QWheelEvent*>(event)) {
        const QPointF local = target->mapFromGlobal(wheel->globalPosition());
        QWheelEvent forwarded(local, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                              wheel->pointingDevice());
        QCoreApplication::sendEvent(target, &forwarded);
        return true;
    }
    return false;
}

void LMGraphView::mousePressEvent(QMouseEvent* event)
{
    pressMouse(event, false);
}

void LMGraphView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click only as this event: it is a press, and
    // the one that makes the click series a double click.
    pressMouse(event, true);
}

void LMGraphView::pressMouse(QMouseEvent* event, bool doubleClick)
{
    const QPointF location = event->position();
    if (event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier))) {
        // A second right click in a row arrives as a double click too; each opens the menu.
        rightMouseDown(location);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const LMGraphNodeViewPtr view = nodeViewAtLocation(location);
    if (!view) {
        // A press beside all nodes decides the whole gesture: if it was forwarded, the moves and
        // the release that follow go to the target too. It also ends any click series.
        passingThrough_ = forwardToPassThrough(event);
        clickCount_ = 0;
        lastPressedView_ = nullptr;
        return;
    }
    passingThrough_ = false;
    // Qt has judged a double click by the input's own clock already; later presses of the
    // series (a triple click) come as plain presses and are judged here.
    const bool inTime = doubleClick || (lastPress_.isValid() && lastPress_.elapsed() <= doubleClickInterval());
    // A press continues the series only on the same node view, in time and within 5 pixels of the
    // previous press. A second press 3 pixels away makes the count 2; one 6 pixels away starts
    // again at 1. lastPressedView_ serves only for this comparison.
    const bool sameClickSeries =
        lastPressedView_ == view.get() && inTime && QLineF(location, lastPressPosition_).length() <= kClickSlop;
    clickCount_ = sameClickSeries ? clickCount_ + 1 : 1;
    lastPress_.start();
    lastPressPosition_ = location;
    lastPressedView_ = view.get();
    lastMousePosition_ = location;

    MapLocker lock(*this);
    // A release that never came (the pointer left the window while pressed) must not keep the
    // previous node anchored for good.
    if (nodeViewBeingDragged_ && nodeViewBeingDragged_ != view) {
        layout_->releaseNode(nodeViewBeingDragged_->node());
    }
    if (nodeViewBeingDragged_ != view) {
        setNodeViewBeingDragged(view);
        layout_->anchorNode(view->node());
    }
    event->accept();
}

void LMGraphView::mouseMoveEvent(QMouseEvent* event)
{
    if (passingThrough_) {
        forwardToPassThrough(event);
        return;
    }
    const QPointF location = event->position();
    const QPointF delta = location - lastMousePosition_;
    lastMousePosition_ = location;
    MapLocker lock(*this);
    if (!nodeViewBeingDragged_ || !graph_) {
        return;
    }
    // The node's index now, not when the drag began: the graph may have changed since.
    const qsizetype index = graph_->indexOfNode(nodeViewBeingDragged_->node());
    if (index == LMGraph::NotFound) {
        setNodeViewBeingDragged(nullptr);
        return;
    }
    indexOfNodeViewBeingDragged_ = index;
    // The mouse distance is turned into layout units, so 10 pixels at zoom 0.5 move the node by
    // 20. Adding the distance, rather than placing the node at the pointer, keeps the spot where
    // it was grabbed under the mouse.
    const QPointF position =
        nodeViewBeingDragged_->positionInLayoutCoordinates() + delta / static_cast<double>(zoomScale_);
    nodeViewBeingDragged_->setPositionInLayoutCoordinates(position);
    layout_->setPositionOfNodeWithIndex(index, position);
}

void LMGraphView::mouseReleaseEvent(QMouseEvent* event)
{
    if (passingThrough_) {
        passingThrough_ = false;
        forwardToPassThrough(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The drag ends under the map lock, but the delegate is called after the lock's block. A
    // release with no dragged view reports nothing.
    const int clicks = clickCount_;
    LMGraphNodeViewPtr view;
    {
        MapLocker lock(*this);
        view = nodeViewBeingDragged_;
        setNodeViewBeingDragged(nullptr);
        if (!view) {
            return;
        }
        layout_->releaseNode(view->node());
    }
    // A first click is reported only after the double click interval has passed, since a second
    // may follow and cancel it. The timer's function holds the view by shared pointer, so it stays
    // valid even if its node is removed meanwhile. Third and later clicks of a series are not
    // reported.
    if (clicks == 1) {
        cancelPendingSingleTap(view.get());
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        const LMGraphNodeView* key = view.get();
        pendingSingleTaps_.insert(key, timer);
        connect(timer, &QTimer::timeout, this, [this, view, key, timer] {
            pendingSingleTaps_.remove(key);
            timer->deleteLater();
            processSingleTapOnNodeView(view);
        });
        timer->start(doubleClickInterval());
    } else if (clicks == 2) {
        cancelPendingSingleTap(view.get());
        if (delegate_) {
            delegate_->graphViewNodeTouched(this, view, 2);
        }
    }
}

// take() also removes the entry, and yields null when no tap is waiting for this view, so calling
// it without one does no harm.
void LMGraphView::cancelPendingSingleTap(const LMGraphNodeView* nodeView)
{
    if (QTimer* timer = pendingSingleTaps_.take(nodeView)) {
        timer->stop();
        timer->deleteLater();
    }
}

void LMGraphView::processSingleTapOnNodeView(const LMGraphNodeViewPtr& nodeView)
{
    if (delegate_) {
        delegate_->graphViewNodeTouched(this, nodeView, 1);
    }
}

void LMGraphView::rightMouseDown(QPointF location)
{
    const LMGraphNodeViewPtr view = nodeViewAtLocation(location);
    if (view && delegate_) {
        delegate_->graphViewNodeAltTouched(this, view);
    }
}

void LMGraphView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch of a wheel (120) zooms like a small pinch.
        const double magnification = event->angleDelta().y() / 120.0 * 0.1;
        magnify(magnification, event->position());
        event->accept();
        return;
    }
    if (!forwardToPassThrough(event)) {
        event->ignore();
    }
}

bool LMGraphView::event(QEvent* event)
{
    // Pinch gestures of a trackpad arrive as native gestures, which have no handler of their own,
    // so they are picked out here and zoom around the gesture's position. Other events go on to
    // the base class.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnify(gesture->value(), gesture->position());
            return true;
        }
    }
    return EAGLView::event(event);
}

} // namespace lumora
