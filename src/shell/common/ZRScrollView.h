#pragma once

#include <QAbstractScrollArea>

namespace lumora {

class ZRScroller;

// A scroll view whose content fills it and whose one overlay scroller lies on top of the
// content: the vertical one at the right-hand edge when the view is taller than wide, else the
// horizontal one along the bottom (a square view takes the horizontal one).
class ZRScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ZRScrollView(QWidget* parent = nullptr);

    // The view that shows the document (a CenteringClipView, say); owned by the scroll view.
    void setContentView(QWidget* contentView);
    QWidget* contentView() const { return viewport(); }

    ZRScroller* horizontalScroller() const;
    ZRScroller* verticalScroller() const;

    bool hasHorizontalScroller() const { return hasHorizontal_; }
    void setHasHorizontalScroller(bool has);
    bool hasVerticalScroller() const { return hasVertical_; }
    void setHasVerticalScroller(bool has);

    // Overlay: the scrollers take no room from the content.
    int scrollerStyle() const { return 1; }

    void tile();
    // Shows the knobs of the scrollers that are on.
    void flashScrollers();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollerVisibility();

    bool hasHorizontal_ = false;
    bool hasVertical_ = false;
};

} // namespace lumora
