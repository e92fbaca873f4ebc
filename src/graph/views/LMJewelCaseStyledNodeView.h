#pragma once

#include "graph/views/LMGraphNodeView.h"

namespace lumora {

// A node view with a white diagonal gloss over its picture.
class LMJewelCaseStyledNodeView : public LMGraphNodeView {
public:
    using LMGraphNodeView::LMGraphNodeView;

protected:
    void decorateCGContext(QPainter& painter, const QRectF& rect) override;
};

} // namespace lumora
