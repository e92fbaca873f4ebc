/*
 * Hosts the graph view above an overlay scroll view and keeps both at the size of the host. The
 * two are tied in setGraphView(): the scroll view takes the graph view as its sibling, and the
 * graph view gets the scroll view's viewport as its event pass-through target. That tie is cut
 * before a graph view is deleted, because the overlay observes it. Scrolling to a point or a node
 * goes through the scroll view's content offset.
 */
#include "graph/views/LMScrollableGraphView.h"

#include "graph/views/LMGraphView.h"
#include "graph/views/LMOverlayScrollView.h"
#include "platform/Log.h"

#include <algorithm>

namespace lumora {

LMScrollableGraphView::LMScrollableGraphView(QWidget* parent)
    : QWidget(parent)
{
    createSubviews();
}

LMScrollableGraphView::~LMScrollableGraphView()
{
    // The graph view goes first: the overlay observes it.
    if (scrollView_) {
        scrollView_->setSiblingView(nullptr);
    }
    delete graphView_.data();
}

void LMScrollableGraphView::createSubviews()
{
    if (scrollView_) {
        LMLog(QStringLiteral("Warning: re-creating scroll view!"));
        scrollView_->setSiblingView(nullptr);
        delete scrollView_.data();
    }
    scrollView_ = new LMOverlayScrollView(this);
    scrollView_->setGeometry(rect());
    scrollView_->show();

    if (fpsLabel_) {
        LMLog(QStringLiteral("Warning: re-creating FPS label!"));
        if (graphView_ && graphView_->fpsLabel() == fpsLabel_) {
            graphView_->setFpsLabel(nullptr);
        }
        delete fpsLabel_.data();
    }
    fpsLabel_ = new QLabel(this);
    fpsLabel_->setGeometry(20, 20, 100, 21);
    fpsLabel_->setAttribute(Qt::WA_TranslucentBackground);
    fpsLabel_->setAutoFillBackground(false);
    fpsLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    fpsLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    fpsLabel_->raise();

    if (graphView_) {
        // A host re-created around an existing graph view keeps it.
        LMGraphView* existing = graphView_;
        // Cleared first, because setGraphView() returns at once for the view it already holds.
        graphView_ = nullptr;
        setGraphView(existing);
    } else {
        setGraphView(new LMGraphView(this));
    }
}

void LMScrollableGraphView::setGraphView(LMGraphView* graphView)
{
    if (graphView == graphView_) {
        return;
    }
    if (LMGraphView* old = graphView_) {
        if (fpsLabel_ && old->fpsLabel() == fpsLabel_) {
            old->setFpsLabel(nullptr);
            // The label is a child of the old view and would be deleted along with it.
            fpsLabel_->setParent(this);
        }
        if (scrollView_) {
            scrollView_->setSiblingView(nullptr);
        }
        graphView_ = nullptr;
        delete old;
    }
    if (graphView) {
        graphView_ = graphView;
        graphView->setParent(this);
        graphView->setGeometry(rect());
        graphView->raise();
        graphView->show();
        if (fpsLabel_) {
            fpsLabel_->setParent(graphView);
            fpsLabel_->setGeometry(20, 20, 100, 21);
            // Changing a widget's parent hides it, so it has to be shown again.
            fpsLabel_->show();
            graphView->setFpsLabel(fpsLabel_);
        }
        if (scrollView_) {
            graphView->setEventPassThroughTarget(scrollView_->viewport());
        }
    }
    if (scrollView_) {
        scrollView_->setSiblingView(graphView_.data());
    }
}

LMGraphViewDelegate* LMScrollableGraphView::delegate() const
{
    return graphView_ ? graphView_->delegate() : nullptr;
}

// The graph view holds the delegate and setGraphView() does not carry it over, so it has to be set
// again after a change of view.
void LMScrollableGraphView::setDelegate(LMGraphViewDelegate* delegate)
{
    if (graphView_) {
        graphView_->setDelegate(delegate);
    }
}

void LMScrollableGraphView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (scrollView_) {
        scrollView_->setGeometry(rect());
    }
    if (graphView_) {
        graphView_->setGeometry(rect());
    }
}

void LMScrollableGraphView::scrollToPoint(QPointF p, bool animated)
{
    if (!scrollView_) {
        return;
    }
    const double w = scrollView_->width();
    const double h = scrollView_->height();
    const QSizeF content = scrollView_->contentSize();
    // Centres the point, then keeps the result within the range. With a width of 800 and content
    // 1000 wide, a point at 700 gives 300, cut to 200; a point at 300 gives -100, raised to 0.
    double x = p.x() - w * 0.5;
    x = x < 0 ? 0 : std::min(x, content.width() - w);
    double y = p.y() - h * 0.5;
    y = y < 0 ? 0 : std::min(y, content.height() - h);
    scrollView_->setContentOffset(QPointF(x, y), animated);
}

void LMScrollableGraphView::scrollToGraphNode(const LMGraphNodePtr& node, bool animated)
{
    if (!graphView_) {
        return;
    }
    // A node that has no view leaves the map where it is.
    const auto view = graphView_->nodeViewForNode(node);
    if (!view) {
        return;
    }
    scrollToPoint(view->positionInLayoutCoordinates() + graphView_->geometry().topLeft(), animated);
}

} // namespace lumora
