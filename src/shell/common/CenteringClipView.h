#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QAbstractScrollArea;

namespace lumora {

// The content view of a scroll area (set with setViewport) that centres a document smaller
// than itself, keeps the document point at the middle of the visible area there as the sizes
// change, and has the scroll area show a scroller only when the document needs it.
//
// It works in any QAbstractScrollArea whose scroll bars it drives (their values are the
// scroll position); in a ZRScrollView the overlay scrollers take no room, in any other the
// scroll bars do (the legacy style).
class CenteringClipView : public QWidget {
    Q_OBJECT
public:
    explicit CenteringClipView(QWidget* parent = nullptr);
    explicit CenteringClipView(const QRect& frame, QWidget* parent = nullptr);
    ~CenteringClipView() override;

    // The document is owned by the clip view.
    void setDocumentView(QWidget* documentView);
    QWidget* documentView() const { return document_; }

    // The visible part of the document: the scroll position and the clip view's size.
    QRectF bounds() const;
    // Scrolls to the point, constrained.
    void scrollToPoint(const QPointF& point);

    QPointF constrainScrollPoint(const QPointF& proposed);
    void centerView();
    bool copiesOnScroll() const;

    QPointF viewPoint() const { return viewPoint_; }
    bool hasHScroll() const { return hasHScroll_; }
    bool hasVScroll() const { return hasVScroll_; }

    // Called when the document's frame or bounds change (the clip view watches them itself).
    void viewFrameChanged();
    void viewBoundsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractScrollArea* scrollView() const;
    void reflectScrolledClipView();
    void setHasScroller(Qt::Orientation orientation, bool has);
    void watchScrollBars();
    void scrollBarMoved();
    int scrollerWidth() const;

    QPointer<QWidget> document_;
    QPointF origin_;
    QPointF viewPoint_;
    bool hasHScroll_ = false;
    bool hasVScroll_ = false;
    bool adjustingScrollers_ = false;
    bool reflecting_ = false;
    QPointer<QAbstractScrollArea> watchedScrollView_;
};

} // namespace lumora
