#pragma once

#include "graph/views/LMGraphNodeView.h"

namespace lumora {

class LMGraphView;

// Receives clicks on node views, on the main thread. The graph view does not own its delegate;
// an owner that goes first clears it.
class LMGraphViewDelegate {
public:
    virtual ~LMGraphViewDelegate() = default;

    // A single click (tap count 1, after the double-click interval) or a double click (2).
    virtual void graphViewNodeTouched(LMGraphView* graphView, const LMGraphNodeViewPtr& nodeView, qint64 tapCount) = 0;
    // A right click or a Control-click; optional.
    virtual void graphViewNodeAltTouched(LMGraphView* graphView, const LMGraphNodeViewPtr& nodeView)
    {
        Q_UNUSED(graphView);
        Q_UNUSED(nodeView);
    }
};

} // namespace lumora
