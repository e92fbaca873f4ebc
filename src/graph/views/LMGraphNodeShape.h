/*
 * Numbers for a node's outline and label place, fixed explicitly because LMGraphNodeView archives
 * them as plain integers.
 */
#pragma once

namespace lumora {

enum LMGraphNodeShape : int {
    LMGraphNodeShapeEllipse = 0,
    LMGraphNodeShapeRectangle = 1,
    LMGraphNodeShapeRoundedRectangle = 2,
};

enum LMGraphNodeLabelPosition : int {
    LMGraphNodeLabelPositionNone = 0,
    LMGraphNodeLabelPositionCenter = 1,
    LMGraphNodeLabelPositionTop = 2,
    LMGraphNodeLabelPositionBottom = 3,
};

} // namespace lumora
