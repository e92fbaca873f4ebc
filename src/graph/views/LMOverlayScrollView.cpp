/*
 * Gives a sibling view that does its own drawing the behaviour of a scroll area. Control runs both
 * ways: a change of the sibling's content frame calls refreshContentFrame(), which sizes the
 * document and sets the scroll bars, and a scroll bar change calls boundsDidChangeNotification(),
 * which shifts the sibling's content offset. maskScrollEvents_ breaks that circle, so bar changes
 * made on the first path do not come back as scrolling. The last seen bounds are kept because the
 * sibling is moved by differences, not to absolute positions.
 */
#include "graph/views/LMOverlayScrollView.h"

#include "graph/views/LMCustomClipView.h"
#include "graph/views/LMOverlaySiblingView.h"
#include "graph/views/LMPlaceholderView.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr int kInitialDocumentSide = 8192;

} // namespace

LMOverlayScrollView::LMOverlayScrollView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    initialize();
}

LMOverlayScrollView::~LMOverlayScrollView()
{
    detachSibling();
}

void LMOverlayScrollView::initialize()
{
    setFrameShape(QFrame::NoFrame);
    // The map lies over the whole area, scrollers included; they would never be seen.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // viewport() is read only after this call, so the document becomes a child of the viewport in
    // place by then.
    LMCustomClipView::replaceClipViewInScrollView(this);
    maskScrollEvents_ = false;
    document_ = new LMPlaceholderView(viewport());
    setContentSize(QSizeF(kInitialDocumentSide, kInitialDocumentSide));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { boundsDidChangeNotification(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { boundsDidChangeNotification(); });
    lastKnownClipViewBounds_ = QRectF(contentOffset(), QSizeF(width(), height()));
}

void LMOverlayScrollView::detachSibling()
{
    // A sibling that is a QObject may already be destroyed, which the QPointer shows; any other
    // sibling must be replaced here before it goes, since nothing tells of its end.
    if (sibling_ && (!siblingIsObject_ || siblingObject_)) {
        sibling_->removeContentFrameObserver(siblingObserver_);
    }
    sibling_ = nullptr;
    siblingIsObject_ = false;
    siblingObject_.clear();
    siblingObserver_ = 0;
}

void LMOverlayScrollView::setSiblingView(LMOverlaySiblingView* sibling)
{
    if (sibling == sibling_) {
        return;
    }
    detachSibling();
    if (!sibling) {
        return;
    }
    sibling_ = sibling;
    siblingObject_ = dynamic_cast<QObject*>(sibling);
    siblingIsObject_ = siblingObject_ != nullptr;
    siblingObserver_ = sibling_->addContentFrameObserver([this] { refreshContentFrame(); });
    refreshContentFrame();
}

// On the horizontal axis C is the scroll value and D the range beyond it; F and G play the same
// parts vertically. With a width of 800, an offset of 0, zoom 1 and content from -100 to 900, A
// and C are 100, B is 0 and D is 100, so the document is 1000 wide, the range 0 to 200 and the
// value 100. Scrolling to 0 then adds 100 to the sibling's offset and brings the left edge of the
// content into view.
void LMOverlayScrollView::refreshContentFrame()
{
    if (!sibling_ || (siblingIsObject_ && siblingObject_.isNull())) {
        return;
    }
    const float z = sibling_->zoomScale();
    if (z == 0.0f) {
        return;
    }
    const QPointF o = sibling_->contentOffset();
    const QRectF f = sibling_->contentFrame();
    const double X = f.x() * z;
    const double Y = f.y() * z;
    const double W = f.width() * z;
    const double H = f.height() * z;
    const double bw = width();
    const double bh = height();
    const double fw = width();
    const double fh = height();

    const double A = std::max(0.0, -(X + o.x()));
    const double C = std::max(bw - o.x() - (X + W), A);
    const double B = std::max(X + o.x(), 0.0);
    double D = std::max(o.x() - bw + (X + W), B);
    const double A2 = std::max(0.0, -(Y + o.y()));
    const double F = std::max(bh - o.y() - (Y + H), A2);
    const double E = std::max(Y + o.y(), 0.0);
    double G = std::max(o.y() - bh + (Y + H), E);
    // Content that fits exactly gives no range at all; one unit keeps the bar movable.
    if (C + D == 0) {
        D = 1;
    }
    if (F + G == 0) {
        G = 1;
    }

    maskScrollEvents_ = true;
    // The range first: a scroll bar clamps a value outside its current range.
    setContentSize(QSizeF(std::round(D + C + fw), std::round(G + F + fh)));
    setContentOffset(QPointF(std::round(C), std::round(F)));
    maskScrollEvents_ = false;
}

QPointF LMOverlayScrollView::contentOffset() const
{
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void LMOverlayScrollView::setContentOffset(QPointF offset)
{
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(offset.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(offset.y())));
}

// The flag is ignored: the jump is immediate.
void LMOverlayScrollView::setContentOffset(QPointF offset, bool /*animated*/)
{
    setContentOffset(offset);
}

QSizeF LMOverlayScrollView::contentSize() const
{
    return document_ ? QSizeF(document_->size()) : QSizeF(0, 0);
}

void LMOverlayScrollView::setContentSize(QSizeF size)
{
    if (!document_) {
        return;
    }
    document_->setGeometry(QRect(-horizontalScrollBar()->value(), -verticalScrollBar()->value(),
                                 static_cast<int>(std::lround(size.width())),
                                 static_cast<int>(std::lround(size.height()))));
    updateScrollRanges();
}

void LMOverlayScrollView::updateScrollRanges()
{
    const QSize document = document_->size();
    const int w = width();
    const int h = height();
    horizontalScrollBar()->setPageStep(std::max(1, w));
    verticalScrollBar()->setPageStep(std::max(1, h));
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // refreshContentFrame() makes the document width() wider than the wanted range, so the
    // subtraction leaves D + C; a document smaller than the area gets an empty range.
    horizontalScrollBar()->setRange(0, std::max(0, document.width() - w));
    verticalScrollBar()->setRange(0, std::max(0, document.height() - h));
}

void LMOverlayScrollView::boundsDidChangeNotification()
{
    const QRectF r(contentOffset(), QSizeF(width(), height()));
    if (!maskScrollEvents_ && sibling_ && (!siblingIsObject_ || siblingObject_)) {
        const float dx = static_cast<float>(r.x() - lastKnownClipViewBounds_.x());
        const float dy = static_cast<float>(r.y() - lastKnownClipViewBounds_.y());
        // Scrolling right moves the content left: from 100 to 130, an offset of 10 becomes -20.
        sibling_->setContentOffset(sibling_->contentOffset() - QPointF(dx, dy));
    }
    lastKnownClipViewBounds_ = r;
}

void LMOverlayScrollView::scrollContentsBy(int, int)
{
    if (document_) {
        document_->move(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    }
}

void LMOverlayScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The map's camera holds where the listener looks; a scroll bar clamping its value to a new
    // range (the first size a hidden page gets, say) must not move the map.
    maskScrollEvents_ = true;
    if (document_) {
        updateScrollRanges();
    }
    maskScrollEvents_ = false;
    // Comes after the mask is lifted, as this method sets and clears the same flag itself.
    refreshContentFrame();
}

void LMOverlayScrollView::mousePressEvent(QMouseEvent* event)
{
    dragging_ = event->button() == Qt::LeftButton;
    lastDragPosition_ = event->globalPosition();
    event->accept();
}

void LMOverlayScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        return;
    }
    const QPointF delta = event->globalPosition() - lastDragPosition_;
    lastDragPosition_ = event->globalPosition();
    // Dragging 10 to the right lowers the scroll value by 10, which raises the sibling's offset by
    // 10, so the content follows the pointer.
    setContentOffset(contentOffset() - delta);
    event->accept();
}

void LMOverlayScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    event->accept();
}

bool LMOverlayScrollView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture && sibling_) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            sibling_->magnify(gesture->value(), gesture->position());
            return true;
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Stores both positions at the start of a drag. updateSiblingViewContentOffsetWhileDragging()
// works from these, not from the last move, so repeated calls do not add up; it needs this call
// first.
void LMOverlayScrollView::recordDragAnchorPoint()
{
    dragAnchorPoint_ = contentOffset();
    dragAnchorPointIsValid_ = true;
    if (sibling_) {
        storedSiblingViewContentOffset_ = sibling_->contentOffset();
        zoomScaleAtStartOfGesture_ = sibling_->zoomScale();
    }
}

void LMOverlayScrollView::scrollingDidFinish()
{
    dragAnchorPoint_ = QPointF(0, 0);
    dragAnchorPointIsValid_ = false;
}

void LMOverlayScrollView::updateSiblingViewContentOffsetWhileDragging()
{
    if (sibling_) {
        sibling_->setContentOffset(storedSiblingViewContentOffset_ - (contentOffset() - dragAnchorPoint_));
    }
}

} // namespace lumora
