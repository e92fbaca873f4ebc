/*
 * Stretches the viewport over the whole area and lays one of two custom scrollers on top of it,
 * along the longer side. The base class still owns the bars and their ranges, while tile() does
 * the placing on construction, on a change of content and on each resize.
 */
#include "shell/common/ZRScrollView.h"

#include "shell/common/CenteringClipView.h"
#include "shell/common/ZRScroller.h"

#include <QResizeEvent>

namespace lumora {

ZRScrollView::ZRScrollView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Qt's own layout keeps no room for scrollers; ours are laid over the content by tile().
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBar(new ZRScroller(Qt::Horizontal));
    setVerticalScrollBar(new ZRScroller(Qt::Vertical));
    tile();
}

ZRScroller* ZRScrollView::horizontalScroller() const
{
    // The cast relies on the constructor having installed ZRScroller bars; installing another kind
    // of bar would break it.
    return static_cast<ZRScroller*>(horizontalScrollBar());
}

ZRScroller* ZRScrollView::verticalScroller() const
{
    return static_cast<ZRScroller*>(verticalScrollBar());
}

void ZRScrollView::setContentView(QWidget* contentView)
{
    // The base class takes ownership and deletes the previous viewport, so pointers to the old
    // content die here.
    setViewport(contentView);
    tile();
}

void ZRScrollView::setHasHorizontalScroller(bool has)
{
    hasHorizontal_ = has;
    updateScrollerVisibility();
}

void ZRScrollView::setHasVerticalScroller(bool has)
{
    hasVertical_ = has;
    updateScrollerVisibility();
}

void ZRScrollView::updateScrollerVisibility()
{
    // Until tile() has moved a scroller into this view it still sits in the base class's own
    // container, and is kept hidden even when its flag is on.
    horizontalScroller()->setVisible(hasHorizontal_ && horizontalScroller()->parentWidget() == this);
    verticalScroller()->setVisible(hasVertical_ && verticalScroller()->parentWidget() == this);
}

void ZRScrollView::tile()
{
    if (viewport() != nullptr) {
        viewport()->setGeometry(rect());
    }
    // A view 200 wide and 400 high gets the vertical scroller at x 185, 15 by 400; one 400 by 200
    // gets the horizontal scroller at y 185.
    const bool tall = height() > width();
    ZRScroller* scroller = tall ? verticalScroller() : horizontalScroller();
    if (tall) {
        scroller->setGeometry(width() - ZRScroller::kWidth, 0, ZRScroller::kWidth, height());
    } else {
        scroller->setGeometry(0, height() - ZRScroller::kWidth, width(), ZRScroller::kWidth);
    }
    // On top of the content, as the last child.
    if (scroller->parentWidget() != this) {
        // Reparenting hides a widget, so the visibility update has to come after this.
        scroller->setParent(this);
    }
    scroller->raise();
    updateScrollerVisibility();
}

void ZRScrollView::flashScrollers()
{
    for (ZRScroller* scroller : {horizontalScroller(), verticalScroller()}) {
        if (scroller->isVisible()) {
            scroller->showScroller();
        }
    }
}

void ZRScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    tile();
}

void ZRScrollView::scrollContentsBy(int dx, int dy)
{
    // A centring clip view places its document itself from the scrollers' values.
    if (qobject_cast<CenteringClipView*>(viewport()) == nullptr) {
        QAbstractScrollArea::scrollContentsBy(dx, dy);
    }
}

} // namespace lumora
