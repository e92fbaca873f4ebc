#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "graph/model/LMGraphNode.h"

namespace lumora {

class LMGraphView;
class LMGraphViewDelegate;
class LMOverlayScrollView;

// The map's host: from back to front, an overlay scroll view and the OpenGL graph view, each
// over the whole host, with a frame-rate label inside the graph view. Widgets a subclass adds
// after construction (zoom buttons, help) lie above the map.
class LMScrollableGraphView : public QWidget {
    Q_OBJECT

public:
    explicit LMScrollableGraphView(QWidget* parent = nullptr);
    ~LMScrollableGraphView() override;

    LMGraphView* graphView() const { return graphView_; }
    // Takes ownership of the view (none: no graph view); the previous one is destroyed.
    void setGraphView(LMGraphView* graphView);
    LMOverlayScrollView* scrollView() const { return scrollView_; }
    QLabel* fpsLabel() const { return fpsLabel_; }
    LMGraphViewDelegate* delegate() const;
    void setDelegate(LMGraphViewDelegate* delegate);
    bool isFlipped() const { return true; }

    void createSubviews();
    void scrollToPoint(QPointF point, bool animated);
    void scrollToGraphNode(const LMGraphNodePtr& node, bool animated);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<LMGraphView> graphView_;
    QPointer<LMOverlayScrollView> scrollView_;
    QPointer<QLabel> fpsLabel_;
};

} // namespace lumora
