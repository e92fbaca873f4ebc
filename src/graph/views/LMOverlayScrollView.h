#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QRectF>

namespace lumora {

class LMOverlaySiblingView;
class LMPlaceholderView;

// A scroll area lying under the OpenGL map that gives it the behaviour of a scrolling
// document: its scroll range is sized from the map's content frame, offset and zoom, and every
// scroll of it (wheel, dragging empty space) becomes a change of the map's content offset.
// Pinches that reach it go back to the map's zoom. Main thread only.
class LMOverlayScrollView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LMOverlayScrollView(QWidget* parent = nullptr);
    ~LMOverlayScrollView() override;

    LMOverlaySiblingView* siblingView() const { return sibling_; }
    // Not owned; the overlay stops observing it when replaced or destroyed.
    void setSiblingView(LMOverlaySiblingView* sibling);
    void refreshContentFrame();

    QPointF contentOffset() const;
    void setContentOffset(QPointF offset);
    void setContentOffset(QPointF offset, bool animated);
    QSizeF contentSize() const;
    void setContentSize(QSizeF size);
    LMPlaceholderView* documentView() const { return document_; }
    bool maskScrollEvents() const { return maskScrollEvents_; }
    QRectF lastKnownClipViewBounds() const { return lastKnownClipViewBounds_; }
    bool isFlipped() const { return true; }

    // Anchored dragging (kept for callers that drive the sibling from a gesture).
    void recordDragAnchorPoint();
    void scrollingDidFinish();
    void updateSiblingViewContentOffsetWhileDragging();

    void boundsDidChangeNotification();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void initialize();
    void updateScrollRanges();
    void detachSibling();

    LMOverlaySiblingView* sibling_ = nullptr;
    QPointer<QObject> siblingObject_;
    bool siblingIsObject_ = false;
    int siblingObserver_ = 0;
    bool maskScrollEvents_ = false;
    QRectF lastKnownClipViewBounds_;
    LMPlaceholderView* document_ = nullptr;
    QPointF lastDragPosition_;
    bool dragging_ = false;

    QPointF dragAnchorPoint_;
    bool dragAnchorPointIsValid_ = false;
    QPointF storedSiblingViewContentOffset_;
    float zoomScaleAtStartOfGesture_ = 1.0f;
};

} // namespace lumora
