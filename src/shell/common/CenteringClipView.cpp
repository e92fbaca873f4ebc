/*
 * Serves as the viewport of a scroll area, centring a document smaller than itself and keeping the
 * same spot in the middle when sizes change. Movement ends in scrollToPoint, which constrains the
 * origin, moves the document and sets the scroll bars to match. centerView works out the origin
 * from viewPoint_, the fraction of the document at the view's centre, and then decides which
 * scrollers are needed. Two flags break the loops this creates: reflecting_ while the bars are set
 * from the origin, adjustingScrollers_ while a scroller is shown or hidden.
 */
#include "shell/common/CenteringClipView.h"

#include "shell/common/ZRScrollView.h"
#include "shell/common/ZRScroller.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

namespace lumora {

namespace {

// Nearest whole number, halves away from zero, in single precision.
double roundf32(double value)
{
    return double(std::round(float(value)));
}

} // namespace

CenteringClipView::CenteringClipView(QWidget* parent) : QWidget(parent) {}

CenteringClipView::CenteringClipView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

CenteringClipView::~CenteringClipView() = default;

QAbstractScrollArea* CenteringClipView::scrollView() const
{
    // The viewport of a QAbstractScrollArea is its direct child.
    auto* area = qobject_cast<QAbstractScrollArea*>(parentWidget());
    // A scroll area as parent is not enough: before this widget is made its viewport the answer is
    // null, and the scroll bar work is skipped.
    return area != nullptr && area->viewport() == this ? area : nullptr;
}

void CenteringClipView::setDocumentView(QWidget* documentView)
{
    if (document_ != nullptr) {
        document_->removeEventFilter(this);
    }
    document_ = documentView;
    if (documentView != nullptr) {
        documentView->setParent(this);
        documentView->installEventFilter(this);
        // setParent hides a widget, so the document must be shown again.
        documentView->show();
    }
    centerView();
}

QRectF CenteringClipView::bounds() const
{
    // In the document's coordinates: the origin is negative on an axis where the document is
    // smaller and therefore centred.
    return {origin_, QSizeF(size())};
}

// Limits an origin to what may be shown and records the resulting centre in viewPoint_, so calling
// it has a lasting effect. With a view 300 wide, a document 200 wide gives x = -50 whatever was
// proposed; one 500 wide turns a proposed 250 into 200 and -10 into 0.
QPointF CenteringClipView::constrainScrollPoint(const QPointF& proposed)
{
    const QSizeF d = document_ != nullptr ? QSizeF(document_->size()) : QSizeF(0, 0);
    const QSizeF b = size();
    double x;
    if (b.width() > d.width()) {
        x = (d.width() - b.width()) / 2.0;
    } else {
        x = std::min(proposed.x(), d.width() - b.width());
        // Written as a negated test so that NaN also becomes 0.
        if (!(x > 0.0)) {
            x = 0.0;
        }
    }
    x = roundf32(x);
    double y;
    if (b.height() > d.height()) {
        y = (d.height() - b.height()) / 2.0;
    } else {
        y = std::min(proposed.y(), d.height() - b.height());
        if (!(y > 0.0)) {
            y = 0.0;
        }
    }
    y = roundf32(y);
    // An empty document has no fraction to keep: the last one stays, rather than NaN.
    if (d.width() > 0.0) {
        // For a view 300 wide at x = 200 over a document 500 wide this is (150 + 200) / 500 = 0.7.
        viewPoint_.setX((b.width() / 2.0 + x) / d.width());
    }
    if (d.height() > 0.0) {
        viewPoint_.setY((b.height() / 2.0 + y) / d.height());
    }
    return {x, y};
}

void CenteringClipView::scrollToPoint(const QPointF& point)
{
    origin_ = constrainScrollPoint(point);
    if (document_ != nullptr) {
        // The document moves opposite to the origin: an origin of -50 places it 50 inside the
        // view.
        document_->move(-int(origin_.x()), -int(origin_.y()));
    }
    reflectScrolledClipView();
}

int CenteringClipView::scrollerWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void CenteringClipView::centerView()
{
    const QSizeF d = document_ != nullptr ? QSizeF(document_->size()) : QSizeF(0, 0);
    const QSizeF b = size();
    // If the document with viewPoint_ 0.7 grows from 500 to 1000 wide under a view of 300, x
    // becomes 700 - 150 = 550, and the same spot stays in the middle.
    double x = b.width() > d.width() ? (d.width() - b.width()) / 2.0 : viewPoint_.x() * d.width() - b.width() / 2.0;
    double y = b.height() > d.height() ? (d.height() - b.height()) / 2.0 : viewPoint_.y() * d.height() - b.height() / 2.0;
    scrollToPoint({roundf32(x), roundf32(y)});

    QAbstractScrollArea* area = scrollView();
    if (area == nullptr) {
        return;
    }
    // Showing or hiding a scroller can resize this view and lead back here. The nested call still
    // centres but leaves the choice of scrollers to the outer one.
    if (!adjustingScrollers_) {
        auto* overlay = qobject_cast<ZRScrollView*>(area);
        // Scrollers of a ZRScrollView count as taking no room. For others, fw and fh are the sizes
        // the view would have with no bars shown, so the choice does not depend on the bars of the
        // moment.
        const double w = overlay == nullptr ? scrollerWidth() : 0.0;
        const double fw = width() + (hasVScroll_ ? w : 0.0);
        const double fh = height() + (hasHScroll_ ? w : 0.0);
        bool needH = false;
        bool needV = false;
        if (fw >= d.width() && fh >= d.height()) {
            // neither
        } else if (d.width() > fw && fh - w >= d.height()) {
            needH = true;
        } else if (d.height() > fh && fw - w >= d.width()) {
            needV = true;
        } else {
            needH = needV = true;
        }
        if (needH != hasHScroll_) {
            hasHScroll_ = !hasHScroll_;
            setHasScroller(Qt::Horizontal, hasHScroll_);
        }
        if (needV != hasVScroll_) {
            hasVScroll_ = !hasVScroll_;
            setHasScroller(Qt::Vertical, hasVScroll_);
        }
    }
    if (auto* overlay = qobject_cast<ZRScrollView*>(area)) {
        overlay->flashScrollers();
    }
}

// Needs a scroll area, which centerView has checked before calling.
void CenteringClipView::setHasScroller(Qt::Orientation orientation, bool has)
{
    QAbstractScrollArea* area = scrollView();
    adjustingScrollers_ = true;
    QScrollBar* bar = orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    {
        // Knob proportion 1, value 0, until the next reflection sets them from the sizes.
        reflecting_ = true;
        bar->setRange(0, 0);
        bar->setValue(0);
        reflecting_ = false;
    }
    auto* overlay = qobject_cast<ZRScrollView*>(area);
    const auto policy = has ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (orientation == Qt::Horizontal) {
        overlay != nullptr ? overlay->setHasHorizontalScroller(has) : area->setHorizontalScrollBarPolicy(policy);
    } else {
        overlay != nullptr ? overlay->setHasVerticalScroller(has) : area->setVerticalScrollBarPolicy(policy);
    }
    adjustingScrollers_ = false;
    reflectScrolledClipView();
}

// Sets the bars from the origin. A document 500 wide in a view of 300 gives the range 0 to 200
// with a page step of 300. A centred axis has the range 0 to 0, and its negative origin shows as
// 0.
void CenteringClipView::reflectScrolledClipView()
{
    QAbstractScrollArea* area = scrollView();
    if (area == nullptr || reflecting_) {
        return;
    }
    watchScrollBars();
    const QSize d = document_ != nullptr ? document_->size() : QSize(0, 0);
    // Without this flag, each setValue would come back through scrollBarMoved as if the listener
    // had scrolled, while the other bar still held its old value.
    reflecting_ = true;
    QScrollBar* h = area->horizontalScrollBar();
    h->setRange(0, std::max(0, d.width() - width()));
    h->setPageStep(std::max(1, width()));
    h->setValue(int(std::max(0.0, origin_.x())));
    QScrollBar* v = area->verticalScrollBar();
    v->setRange(0, std::max(0, d.height() - height()));
    v->setPageStep(std::max(1, height()));
    v->setValue(int(std::max(0.0, origin_.y())));
    reflecting_ = false;
}

void CenteringClipView::watchScrollBars()
{
    QAbstractScrollArea* area = scrollView();
    // Connected once for a scroll area, though every reflection asks; a second connection would
    // handle each movement twice.
    if (area == nullptr || area == watchedScrollView_) {
        return;
    }
    watchedScrollView_ = area;
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CenteringClipView::scrollBarMoved);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &CenteringClipView::scrollBarMoved);
}

void CenteringClipView::scrollBarMoved()
{
    if (reflecting_ || scrollView() == nullptr) {
        return;
    }
    const QAbstractScrollArea* area = scrollView();
    QPointF point = origin_;
    // On an axis where the document is smaller, the bar's 0 is not a position, so the centring
    // origin is kept.
    if (document_ != nullptr && document_->width() >= width()) {
        point.setX(area->horizontalScrollBar()->value());
    }
    if (document_ != nullptr && document_->height() >= height()) {
        point.setY(area->verticalScrollBar()->value());
    }
    scrollToPoint(point);
}

bool CenteringClipView::copiesOnScroll() const
{
    const QSizeF d = document_ != nullptr ? QSizeF(document_->size()) : QSizeF(0, 0);
    // True when the document covers the view on both axes, equal sizes included, so that no empty
    // margin shows.
    return roundf32(d.width() - width()) >= 0.0 && roundf32(d.height() - height()) >= 0.0;
}

void CenteringClipView::viewFrameChanged()
{
    centerView();
}

void CenteringClipView::viewBoundsChanged()
{
    centerView();
}

void CenteringClipView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    centerView();
}

void CenteringClipView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    centerView();
}

bool CenteringClipView::eventFilter(QObject* watched, QEvent* event)
{
    // A document that changes its own size is centred again here; the event itself still goes on
    // to the document.
    if (watched == document_ && event->type() == QEvent::Resize) {
        viewFrameChanged();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumora
