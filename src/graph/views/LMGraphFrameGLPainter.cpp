/*
 * Draws a frame with fixed-function OpenGL, from back to front. The background is drawn in view
 * pixels; then the camera is pushed as a matrix, so that edges, bodies and labels can be given in
 * layout units. Sprites become textures through textures_, and their quads wait in a batch that
 * has to be flushed before anything is drawn above them. The colour mask and the matrix are put
 * back at the end, because GL state outlasts the call.
 */
#include "graph/views/LMGraphFrameGLPainter.h"

#include "graph/gl/EAGLTexture.h"
#include "graph/gl/GLDrawing.h"
#include "graph/gl/GLErrors.h"
#include "graph/gl/LMQuadBatch.h"
#include "graph/views/LMGraphFrame.h"

#include <QtGui/qopengl.h>

namespace lumora {

namespace {

void drawRingOnContext(const LMGraphFrame::Ring& ring)
{
    const float grey = 0.2f;
    const float fx = ring.centerX;
    const float fy = ring.centerY;
    const float rx = ring.radiusX;
    const float ry = ring.radiusY;
    switch (ring.shape) {
    case LMGraphNodeShapeRoundedRectangle:
        glColor4f(grey, grey, grey, ring.alpha);
        glDrawRoundedRectFrame(ring.cornerRadius, 2.0f, fx - rx, fy - ry, 2 * rx, 2 * ry);
        break;
    case LMGraphNodeShapeRectangle:
        glColor4f(grey, grey, grey, ring.alpha);
        // glLineWidth counts pixels, so this outline stays 2 wide at any zoom, while the other
        // shapes' widths scale with the layout.
        glLineWidth(2.0f);
        glDrawRect(false, fx - rx, fy - ry, 2 * rx, 2 * ry);
        break;
    case LMGraphNodeShapeEllipse:
        // The wider, fainter ring goes first and shows past the edges of the second: alpha 0.5
        // gives 0.4 under 0.5.
        if (ring.fakeAntialias) {
            glColor4f(grey, grey, grey, ring.alpha * 0.8f);
            glDrawRing(96, rx, ry, fx, fy, 3.0f);
        }
        glColor4f(grey, grey, grey, ring.alpha);
        glDrawRing(96, rx, ry, fx, fy, 2.0f);
        break;
    }
}

void addQuad(LMQuadBatch& batch, const EAGLTexture* texture, const LMGraphFrame::Quad& quad)
{
    if (texture) {
        batch.add(*texture, QRectF(quad.origin, quad.sprite->displaySize()));
    }
}

} // namespace

void LMGraphFrameGLPainter::drawRing(const LMGraphFrame::Ring& ring)
{
    drawRingOnContext(ring);
}

void LMGraphFrameGLPainter::paint(const LMGraphFrame& frame)
{
    glDrainErrors();
    textures_.collect();
    QColor clear = frame.clearColor;
    if (frame.opaque) {
        clear.setAlpha(255);
    }
    glClearColorFromCGColor(clear);
    // Clearing comes before the mask below, which would keep the clear's alpha out of the buffer.
    glClear(GL_COLOR_BUFFER_BIT);
    // An opaque map keeps the alpha of its clear colour, so that the frame reads back opaque.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, frame.opaque ? GL_FALSE : GL_TRUE);
    drawBackground(frame);
    if (frame.hasGraph) {
        glPushMatrix();
        // Translating before scaling gives offset + zoom * point: offset 10, zoom 2 and point 5
        // make 20, where the reverse order would make 30.
        glTranslatef(static_cast<float>(frame.contentOffset.x()), static_cast<float>(frame.contentOffset.y()), 0);
        glScalef(frame.zoomScale, frame.zoomScale, 1);
        if (frame.debug) {
            glColorFromCGColor(Qt::green, 1.0);
            glLineWidth(1);
            const QRectF& f = frame.contentFrame;
            glDrawRect(false, static_cast<float>(f.x()), static_cast<float>(f.y()), static_cast<float>(f.width()),
                       static_cast<float>(f.height()));
        }
        drawEdges(frame);
        drawBodies(frame);
        drawLabels(frame);
        glPopMatrix();
    }
    // The mask also governs glClear, so the next frame's clear needs alpha writing back on.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void LMGraphFrameGLPainter::drawBackground(const LMGraphFrame& frame)
{
    const float bw = static_cast<float>(frame.size.width());
    const float bh = static_cast<float>(frame.size.height());
    if (const EAGLTexture* texture = textures_.textureFor(frame.background)) {
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        texture->drawInRect(QRectF(0, 0, bw, bh));
        glDisable(GL_TEXTURE_2D);
    }
    if (frame.debug) {
        glColorFromCGColor(Qt::red, 1.0);
        glLineWidth(2);
        // Inset by 1, the 2-pixel line covers pixels 0 to 2 and stays inside the view.
        glDrawRect(false, 1, 1, bw - 2, bh - 2);
    }
}

void LMGraphFrameGLPainter::drawEdges(const LMGraphFrame& frame)
{
    if (frame.edgeVertices.empty()) {
        return;
    }
    const float w = frame.edgeLineWidth;
    // Two floats make a point: 8 floats are 4 points, or two lines.
    const GLsizei count = static_cast<GLsizei>(frame.edgeVertices.size() / 2);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, frame.edgeVertices.data());
    // A wide, lighter line under a thin one of full strength.
    glLineWidth(1 + w);
    glColorFromCGColor(frame.edgeColor, 0.8);
    glDrawArrays(GL_LINES, 0, count);
    // A width of 3 puts 3 pixels over 4. glLineWidth rejects zero, so at zero just the one-pixel
    // lower line is drawn.
    if (w > 0) {
        glLineWidth(w);
        glColorFromCGColor(frame.edgeColor, 1.0);
        glDrawArrays(GL_LINES, 0, count);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void LMGraphFrameGLPainter::drawBodies(const LMGraphFrame& frame)
{
    // Quads sharing a texture page go in one call; a ring draws what was collected first, so
    // that it lies above its node and below the nodes after it.
    LMQuadBatch batch;
    for (const LMGraphFrame::Body& body : frame.bodies) {
        if (body.quad) {
            addQuad(batch, textures_.textureFor(body.quad->sprite), *body.quad);
        }
        if (body.ring) {
            batch.flush();
            drawRing(*body.ring);
        }
    }
    // Quads added since the last ring are still waiting here.
    batch.flush();
}

void LMGraphFrameGLPainter::drawLabels(const LMGraphFrame& frame)
{
    // Labels come after the last body, so no node covers them.
    LMQuadBatch batch;
    for (const LMGraphFrame::Quad& label : frame.labels) {
        addQuad(batch, textures_.textureFor(label.sprite), label);
    }
    batch.flush();
}

} // namespace lumora
