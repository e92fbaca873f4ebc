#pragma once

#include "graph/gl/LMSpriteTextures.h"
#include "graph/views/LMGraphFrame.h"

namespace lumora {

// Draws graph frames with OpenGL into the current framebuffer, in the view's top-left
// projection: background, edges, node bodies, labels. Used only with the view's context
// current; the sprites' textures live as long as the painter, or until their sprites go.
class LMGraphFrameGLPainter {
public:
    void paint(const LMGraphFrame& frame);
    // A node's pulse ring, in the current model-view coordinates.
    static void drawRing(const LMGraphFrame::Ring& ring);

private:
    void drawBackground(const LMGraphFrame& frame);
    void drawEdges(const LMGraphFrame& frame);
    void drawBodies(const LMGraphFrame& frame);
    void drawLabels(const LMGraphFrame& frame);

    LMSpriteTextures textures_;
};

} // namespace lumora
