/*
 * Collects textured rectangles and draws each run that shares a texture with a single call. Adding
 * a rectangle with another texture flushes the run before it, so drawing order is kept. The last
 * run stays pending until flush() is called, which needs the OpenGL context current.
 */
#include "graph/gl/LMQuadBatch.h"

#include "graph/gl/EAGLTexture.h"

#include <QtGui/qopengl.h>

namespace lumora {

void LMQuadBatch::add(const EAGLTexture& texture, const QRectF& rect)
{
    if (texture.textureName() != texture_) {
        // The flush must come before the name changes, because it binds the stored texture for the
        // rectangles already collected.
        flush();
        texture_ = texture.textureName();
    }
    const float x0 = static_cast<float>(rect.left());
    const float y0 = static_cast<float>(rect.top());
    const float x1 = static_cast<float>(rect.left() + rect.width());
    const float y1 = static_cast<float>(rect.top() + rect.height());
    const QRectF t = texture.textureRect();
    const float s0 = static_cast<float>(t.left());
    const float t0 = static_cast<float>(t.top());
    const float s1 = static_cast<float>(t.left() + t.width());
    const float t1 = static_cast<float>(t.top() + t.height());
    // Two separate triangles per rectangle, sharing a diagonal; both lists use the same corner
    // order so that positions and texture coordinates stay paired.
    vertices_.insert(vertices_.end(), {x0, y0, x0, y1, x1, y0, x1, y0, x0, y1, x1, y1});
    coordinates_.insert(coordinates_.end(), {s0, t0, s0, t1, s1, t0, s1, t0, s0, t1, s1, t1});
}

void LMQuadBatch::flush()
{
    if (vertices_.empty()) {
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices_.data());
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates_.data());
    // Two floats make a vertex, so one rectangle's 12 floats count as 6 vertices.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / 2));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    ++drawCalls_;
    vertices_.clear();
    coordinates_.clear();
}

} // namespace lumora
