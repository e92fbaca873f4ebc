/*
 * Turns rectangles, rounded frames, rings, ellipses and cropped textures into vertex lists on the
 * CPU and draws them at once with fixed-function OpenGL. The shapes share drawArrays(), which
 * points OpenGL at the caller's buffer for the length of one call, so the buffers can live on the
 * stack or in a local vector. Apart from the colour helpers, nothing here sets a colour: a shape
 * takes whatever colour is current, so that has to be set first. The ring's geometry is computed
 * apart from its drawing.
 */
#include "graph/gl/GLDrawing.h"

#include "graph/gl/EAGLTexture.h"
#include "platform/Log.h"

#include <QtGui/qopengl.h>

#include <cmath>
#include <vector>

namespace lumora {

namespace {

// Steps in a quarter circle: the last one is at 313 * 0.005 = 1.565 radians, just short of pi / 2
// (about 1.571).
constexpr int kArcAngles = 314;
constexpr float kArcStep = 0.005f;

void drawArrays(GLenum mode, const float* vertices, int count)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(mode, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Answers the angle of vertex i in radians. With 96 segments each step is 3.75 degrees, so i = 24
// gives 90 degrees, or pi / 2.
float segmentAngle(int i, int segments)
{
    // The per-segment angle and the division by 180 stay single precision on purpose: the
    // ring's vertices are meant to match to the bit wherever it is drawn.
    const float perSegment = 360.0f / static_cast<float>(segments);
    const float degrees = static_cast<float>(i) * perSegment;
    return static_cast<float>(static_cast<double>(degrees / 180.0f) * M_PI);
}

} // namespace

uint32_t nextPowerOfTwo(uint32_t value)
{
    if (value == 0) {
        return 0;
    }
    // Without this check the loop below would not end: shifting 2^31 left once more wraps the
    // 32-bit result to 0, which stays below the value.
    if (value > (1u << 31)) {
        return 0;
    }
    uint32_t result = 1;
    // For 100 the result doubles from 1 up to 128; for 64 it stops at 64 itself.
    while (result < value) {
        result <<= 1;
    }
    return result;
}

void glColorFromCGColor(const QColor& color, double alpha)
{
    const QColor rgb = color.toRgb();
    glColor4f(static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()), static_cast<float>(rgb.blueF()),
              static_cast<float>(alpha));
}

void glClearColorFromCGColor(const QColor& color)
{
    // An invalid colour clears to fully transparent black.
    if (!color.isValid()) {
        glClearColor(0, 0, 0, 0);
        return;
    }
    const QColor rgb = color.toRgb();
    glClearColor(static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()), static_cast<float>(rgb.blueF()),
                 static_cast<float>(rgb.alphaF()));
}

void glDrawRect(bool filled, float x, float y, float w, float h)
{
    if (filled) {
        // A strip needs its corners in zigzag order, left and right edges in turn, whereas the
        // line loop below needs them in order round the outline.
        const float v[] = {x, y, x, y + h, x + w, y, x + w, y + h};
        drawArrays(GL_TRIANGLE_STRIP, v, 4);
    } else {
        const float v[] = {x, y, x, y + h, x + w, y + h, x + w, y};
        drawArrays(GL_LINE_LOOP, v, 4);
    }
}

// Builds the frame from four quarter-ring corners and four straight bands, all centred on the
// rectangle's outline, so half of the line lies outside it. A corner radius of 10 with a line
// width of 4 gives corner arcs between the radii 8 and 12.
void glDrawRoundedRectFrame(float r, float lineWidth, float x, float y, float w, float h)
{
    glLineWidth(1.0f);
    const float half = lineWidth / 2.0f;
    const float t = std::trunc(half);
    const float ri = r - t;
    const float ro = r + t;
    const float cxL = x + r;
    const float cxR = x + w - r;
    const float cyT = y + r;
    const float cyB = y + h - r;

    float arc[kArcAngles * 4];
    // Fills the shared buffer with inner and outer points in turn, which a strip joins into a
    // quarter ring. The buffer can be reused for the next corner because glDrawArrays has read
    // client memory by the time it returns.
    const auto drawArc = [&](float cx, float cy, double a0) {
        double a = a0;
        for (int i = 0; i < kArcAngles; ++i) {
            const double c = std::cos(a);
            const double s = std::sin(a);
            arc[i * 4 + 0] = static_cast<float>(ri * c + cx);
            arc[i * 4 + 1] = static_cast<float>(ri * s + cy);
            arc[i * 4 + 2] = static_cast<float>(ro * c + cx);
            arc[i * 4 + 3] = static_cast<float>(ro * s + cy);
            a += static_cast<double>(kArcStep);
        }
        drawArrays(GL_TRIANGLE_STRIP, arc, kArcAngles * 2);
    };
    // With y growing downwards, pi points left and 3 pi / 2 points up, so sweeping from pi draws
    // the top left corner; the others follow clockwise.
    drawArc(cxL, cyT, M_PI);
    drawArc(cxR, cyT, 3.0 * M_PI / 2.0);
    drawArc(cxR, cyB, 0.0);
    drawArc(cxL, cyB, M_PI / 2.0);

    // These corners run round the outline, so a strip of four would leave a quarter of the band
    // empty. Repeating the first corner adds the triangle that fills it.
    const auto verticalBand = [&](float x0, float x1, float y0, float y1) {
        const float v[] = {x0, y0, x0, y1, x1, y1, x1, y0, x0, y0};
        drawArrays(GL_TRIANGLE_STRIP, v, 5);
    };
    const auto horizontalBand = [&](float x0, float x1, float y0, float y1) {
        const float v[] = {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
        drawArrays(GL_TRIANGLE_STRIP, v, 5);
    };
    // The bands run one unit past the centre of the corner at their far end, so they overlap the
    // arc there.
    verticalBand(x - half, x + half, cyT, y + h - r + 1);
    verticalBand(x - half + w, x + half + w, cyT, y + h - r + 1);
    horizontalBand(cxL, x + w - r + 1, y - half, y + half);
    horizontalBand(cxL, x + w - r + 1, y - half + h, y + half + h);
}

int glRingVertexCount(int segments)
{
    // An inner and an outer vertex per segment, plus one closing pair: 96 segments make 194
    // vertices.
    return segments > 0 ? 2 * segments + 2 : 0;
}

// Writes four floats per segment and four to close, so out must have room for 4 * segments + 4
// floats. The segment count must be at least 1, since the closing pair is copied from the first.
void glRingVertices(int segments, float rx, float ry, float cx, float cy, float width, float* out)
{
    const float hw = width / 2.0f;
    const float rxi = rx - hw;
    const float ryi = ry - hw;
    const float rxo = rx + hw;
    const float ryo = ry + hw;
    for (int i = 0; i < segments; ++i) {
        const float a = segmentAngle(i, segments);
        out[i * 4 + 0] = rxi * std::cos(a) + cx;
        out[i * 4 + 1] = ryi * std::sin(a) + cy;
        out[i * 4 + 2] = rxo * std::cos(a) + cx;
        out[i * 4 + 3] = ryo * std::sin(a) + cy;
    }
    // Copying the first pair closes the ring exactly; computing the angle of a full turn could
    // round to a slightly different point and leave a seam.
    for (int k = 0; k < 4; ++k) {
        out[segments * 4 + k] = out[k];
    }
}

void glDrawRing(int segments, float rx, float ry, float cx, float cy, float width)
{
    if (segments <= 0) {
        return;
    }
    const int count = glRingVertexCount(segments);
    // 96 segments, the map's ring, fit on the stack.
    float small[2 * (2 * 128 + 2)];
    std::vector<float> large;
    float* v = small;
    // The stack buffer holds up to 128 segments, which is 258 vertices or 516 floats; larger rings
    // go to the heap.
    if (segments > 128) {
        large.resize(static_cast<size_t>(count) * 2);
        v = large.data();
    }
    glRingVertices(segments, rx, ry, cx, cy, width, v);
    drawArrays(GL_TRIANGLE_STRIP, v, count);
}

void glDrawEllipse(int segments, bool filled, float rx, float ry, float cx, float cy)
{
    if (segments <= 0) {
        return;
    }
    std::vector<float> v(static_cast<size_t>(segments) * 2);
    for (int i = 0; i < segments; ++i) {
        const float a = segmentAngle(i, segments);
        v[i * 2 + 0] = rx * std::cos(a) + cx;
        v[i * 2 + 1] = ry * std::sin(a) + cy;
    }
    // The fan starts from a point on the rim rather than the centre, which covers the whole shape
    // because an ellipse is convex. The line loop closes itself, so the first vertex is not
    // repeated.
    drawArrays(filled ? GL_TRIANGLE_FAN : GL_LINE_LOOP, v.data(), segments);
}

void glDrawCircle(int segments, bool filled, float radius, float cx, float cy)
{
    glDrawEllipse(segments, filled, radius, radius, cx, cy);
}

void glDrawTextureCropped(const EAGLTexture& texture, const QRectF& rect)
{
    const float x = static_cast<float>(rect.x());
    const float y = static_cast<float>(rect.y());
    const float w = static_cast<float>(rect.width());
    const float h = static_cast<float>(rect.height());
    const float maxS = texture.maxS();
    const float maxT = texture.maxT();
    const QSizeF size = texture.size();
    // The width is a divisor below, so an empty texture draws nothing.
    if (size.width() <= 0) {
        return;
    }
    // Finds the largest window with the proportions s to h that fits within maxS by maxT. Take a
    // 200 by 100 picture with both limits 1, drawn into a 100 by 100 rectangle: s is 50, so S
    // becomes 1 and T becomes 2. T is over its limit, so S is halved to 0.5 and T set to 1.
    const float s = w * static_cast<float>(size.height()) / static_cast<float>(size.width());
    float S = 0;
    float T = 0;
    if (s > maxS) {
        S = maxS;
        T = (maxS / s) * h;
    } else {
        S = s;
        T = h;
    }
    if (T > maxT) {
        S = S * (maxT / T);
        T = maxT;
    }
    // Centres the window within the used part of the texture, not the whole of it. In the example
    // above s runs from 0.25 to 0.75, the middle half of the picture.
    const float s0 = maxS / 2 - S / 2;
    const float t0 = maxT / 2 - T / 2;
    const float s1 = s0 + S;
    const float t1 = t0 + T;
    texture.drawQuad(x, y, w, h, s0, t0, s1, t1);
}

} // namespace lumora
