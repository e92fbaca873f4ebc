#pragma once

#include "graph/views/LMGraphNodeView.h"

#include <QPointer>

namespace lumora {

class GraphView;

// A node of the map. The node that carries the first-use help draws a red bubble with the
// help text over its picture.
class NodeView : public LMGraphNodeView {
public:
    NodeView(GraphView* mapScreen, QPointF position, QSizeF size, LMGraphNodePtr node);
    ~NodeView() override;

    // Where line `index` of `count` help lines sits below the middle of the node.
    static int lineOffset(int index, int count);

protected:
    // Runs where the node's sprite is drawn (the render thread), with the map lock held.
    void decorateCGContext(QPainter& painter, const QRectF& rect) override;

private:
    GraphView* mapScreen_;
};

} // namespace lumora
