#pragma once

#include <QColor>
#include <QRectF>

#include <cstdint>

// Drawing primitives of the map, in the top-left, one-unit-per-pixel projection of EAGLView.
// All draw from client-side vertex arrays and leave the vertex array disabled afterwards; the
// caller holds the view's context lock.

namespace lumora {

class EAGLTexture;

// 0 for 0, the value itself for a power of two, otherwise the next power of two above it;
// values above 2^31 have none and answer 0.
uint32_t nextPowerOfTwo(uint32_t value);

// Sets the current colour to the colour's red, green and blue with the given alpha.
void glColorFromCGColor(const QColor& color, double alpha);
// Sets the clear colour to the colour's components with its own alpha.
void glClearColorFromCGColor(const QColor& color);

void glDrawRect(bool filled, float x, float y, float w, float h);
void glDrawRoundedRectFrame(float cornerRadius, float lineWidth, float x, float y, float w, float h);
void glDrawRing(int segments, float radiusX, float radiusY, float centerX, float centerY, float width);
void glDrawEllipse(int segments, bool filled, float radiusX, float radiusY, float centerX, float centerY);
void glDrawCircle(int segments, bool filled, float radius, float centerX, float centerY);
// A textured quad in the rectangle showing a centred window of the texture's picture.
void glDrawTextureCropped(const EAGLTexture& texture, const QRectF& rect);

// The number of vertices the ring of glDrawRing uses for the given segment count.
int glRingVertexCount(int segments);
// The vertices (x, y pairs) glDrawRing draws; exposed so that the geometry can be checked.
void glRingVertices(int segments, float radiusX, float radiusY, float centerX, float centerY, float width,
                    float* out);

} // namespace lumora
