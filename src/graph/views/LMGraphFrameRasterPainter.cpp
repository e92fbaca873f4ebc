#include "graph/views/LMGraphFrameRasterPainter.h"

#include "graph/gl/GLDrawing.h"
#include "graph/views/LMGraphFrame.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <vector>

namespace lumora {

namespace {

constexpr float kRingGrey = 0.2f;
constexpr int kRingSegments = 96;

// The sprite's picture as OpenGL blends its premultiplied texels with (source alpha, one minus
// source alpha): each colour is multiplied by its alpha once more, so that drawing the result
// over with QPainter's premultiplied source-over gives the same pixels.
QImage blendEquivalent(const QImage& source, QSize content)
{
    QImage image = source.copy(0, 0, content.width(), content.height()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const int a = qAlpha(p);
            if (a == 255 || a == 0) {
                continue;
            }
            const auto times = [a](int c) { return (c * a + 127) / 255; };
            row[x] = qRgba(times(qRed(p)), times(qGreen(p)), times(qBlue(p)), a);
        }
    }
    return image;
}

// OpenGL draws a line that is not antialiased as one run of pixels along its major axis, the
// width rounded (at least one) across it.
int pixelsAcross(float lineWidth)
{
    return std::max(1, static_cast<int>(std::lround(lineWidth)));
}

// A colour with its alpha, premultiplied (one 32-bit pixel), and what source-over keeps of the
// pixel under it.
struct Ink {
    quint32 pixel;
    quint32 keep;
};

Ink inkOf(const QColor& color, double alpha)
{
    QColor c = color.toRgb();
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    const QRgb premultiplied = qPremultiply(c.rgba());
    return {premultiplied, 255u - qAlpha(premultiplied)};
}

// Each of the four bytes of x times a / 255, two at a time.
inline quint32 byteMultiply(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

inline void blend(QRgb& pixel, const Ink& ink)
{
    pixel = ink.pixel + byteMultiply(pixel, ink.keep);
}

// A line of the given width from a to b (view pixels), as OpenGL rasterises it without
// antialiasing: every pixel whose centre lies along the major axis between the ends (the last
// one left out) gets the pixels across the minor axis whose centres lie within half the width.
// A core of another width and ink may be drawn over it in the same walk: the map's edges are a
// wide line under a thin opaque one of the same colour, and drawing all wide lines before all
// thin ones gives the same pixels. (QPainter's own line drawing hands long lines to worker
// threads, which costs more than the line on a busy machine.)
void drawLine(QImage& image, QPointF a, QPointF b, int width, const Ink& ink, int coreWidth = 0,
              const Ink& coreInk = Ink{0, 255})
{
    const bool xMajor = std::fabs(b.x() - a.x()) >= std::fabs(b.y() - a.y());
    double major0 = xMajor ? a.x() : a.y();
    double major1 = xMajor ? b.x() : b.y();
    double minor0 = xMajor ? a.y() : a.x();
    double minor1 = xMajor ? b.y() : b.x();
    if (major1 < major0) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    const int majorExtent = xMajor ? image.width() : image.height();
    const int minorExtent = xMajor ? image.height() : image.width();
    const double length = major1 - major0;
    const double slope = length > 0 ? (minor1 - minor0) / length : 0.0;
    // Pixels whose centres i + 0.5 lie in [major0, major1).
    const int first = std::max(0, static_cast<int>(std::ceil(major0 - 0.5)));
    const int last = std::min(majorExtent - 1, static_cast<int>(std::ceil(major1 - 0.5)) - 1);
    if (first > last) {
        return;
    }
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const qsizetype majorStep = xMajor ? qsizetype(sizeof(QRgb)) : stride;
    const qsizetype minorStep = xMajor ? stride : qsizetype(sizeof(QRgb));
    // The minor coordinate where each band starts, in 16.16 fixed point; the band's first
    // pixel is the ceiling of (minor - width / 2 - 0.5).
    constexpr double kOne = 65536.0;
    const double minorAtFirst = minor0 + (first + 0.5 - major0) * slope;
    int64_t band = std::llround((minorAtFirst - width / 2.0 - 0.5) * kOne);
    int64_t core = std::llround((minorAtFirst - coreWidth / 2.0 - 0.5) * kOne);
    const int64_t step = std::llround(slope * kOne);
    const bool opaqueCore = coreInk.keep == 0;
    for (int i = first; i <= last; ++i, band += step, core += step) {
        const int bandStart = static_cast<int>((band + 0xffff) >> 16);
        const int coreStart = static_cast<int>((core + 0xffff) >> 16);
        const int from = std::max(0, coreWidth > 0 ? std::min(bandStart, coreStart) : bandStart);
        const int to = std::min(minorExtent - 1, std::max(bandStart + width, coreStart + coreWidth) - 1);
        uchar* p = bits + i * majorStep + from * minorStep;
        for (int j = from; j <= to; ++j, p += minorStep) {
            QRgb& pixel = *reinterpret_cast<QRgb*>(p);
            const bool inCore = j >= coreStart && j < coreStart + coreWidth;
            if (inCore && opaqueCore) {
                pixel = coreInk.pixel;
                continue;
            }
            if (j >= bandStart && j < bandStart + width) {
                blend(pixel, ink);
            }
            if (inCore) {
                blend(pixel, coreInk);
            }
        }
    }
}

// Draws a premultiplied sprite over the target with its top-left pixel at `at` (source over),
// four pixels at a time. QPainter does the same blend but costs a few microseconds a call in
// its set-up, which a thousand sprites a frame feel.
void blitOver(QImage& target, QPoint at, const QImage& sprite)
{
    const QRect area = QRect(at, sprite.size()).intersected(target.rect());
    if (area.isEmpty()) {
        return;
    }
    const int width = area.width();
#if defined(__SSE2__)
    const __m128i rbMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i zero = _mm_setzero_si128();
#endif
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(sprite.constScanLine(y - at.y())) + (area.left() - at.x());
        QRgb* dst = reinterpret_cast<QRgb*>(target.scanLine(y)) + area.left();
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= width; x += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
            const __m128i alphas = _mm_and_si128(s, alphaMask);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xffff) {
                continue; // all transparent
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), s); // all opaque
                continue;
            }
            __m128i keep = _mm_srli_epi32(_mm_xor_si128(s, alphaMask), 24); // 255 - alpha
            keep = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
            __m128i rb = _mm_mullo_epi16(_mm_and_si128(d, rbMask), keep);
            __m128i ag = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, 8), rbMask), keep);
            // x / 255 as (x + x / 256 + 128) / 256, per 16-bit lane.
            rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
            ag = _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half);
            ag = _mm_andnot_si128(rbMask, ag);
            const __m128i kept = _mm_or_si128(_mm_and_si128(rb, rbMask), ag);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_add_epi8(s, kept));
        }
#endif
        for (; x < width; ++x) {
            const QRgb p = src[x];
            const quint32 a = qAlpha(p);
            if (a == 255) {
                dst[x] = p;
            } else if (a != 0) {
                dst[x] = p + byteMultiply(dst[x], 255 - a);
            }
        }
    }
}

// The outline of a rectangle in view pixels, lines of the given width, as a line loop.
void strokeRect(QImage& image, const QRectF& r, int width, const Ink& ink)
{
    const QPointF corners[] = {r.topLeft(), r.bottomLeft(), r.bottomRight(), r.topRight()};
    for (int i = 0; i < 4; ++i) {
        drawLine(image, corners[i], corners[(i + 1) % 4], width, ink);
    }
}

QColor ringColor(float alpha)
{
    return QColor::fromRgbF(kRingGrey, kRingGrey, kRingGrey, std::clamp(alpha, 0.0f, 1.0f));
}

// The ring glDrawRing draws: the band between its inner and outer polygons.
QPainterPath ringPath(const LMGraphFrame& frame, const LMGraphFrame::Ring& ring, float width)
{
    std::vector<float> v(static_cast<size_t>(glRingVertexCount(kRingSegments)) * 2);
    glRingVertices(kRingSegments, ring.radiusX, ring.radiusY, ring.centerX, ring.centerY, width, v.data());
    QPolygonF inner;
    QPolygonF outer;
    for (int i = 0; i < kRingSegments; ++i) {
        inner << frame.toView(QPointF(v[i * 4 + 0], v[i * 4 + 1]));
        outer << frame.toView(QPointF(v[i * 4 + 2], v[i * 4 + 3]));
    }
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(outer);
    path.closeSubpath();
    path.addPolygon(inner);
    path.closeSubpath();
    return path;
}

void drawRing(QPainter& painter, const LMGraphFrame& frame, const LMGraphFrame::Ring& ring)
{
    switch (ring.shape) {
    case LMGraphNodeShapeEllipse:
        if (ring.fakeAntialias) {
            painter.fillPath(ringPath(frame, ring, 3.0f), ringColor(ring.alpha * 0.8f));
        }
        painter.fillPath(ringPath(frame, ring, 2.0f), ringColor(ring.alpha));
        break;
    case LMGraphNodeShapeRectangle: {
        const QPointF a = frame.toView(QPointF(ring.centerX - ring.radiusX, ring.centerY - ring.radiusY));
        const QPointF b = frame.toView(QPointF(ring.centerX + ring.radiusX, ring.centerY + ring.radiusY));
        strokeRect(*static_cast<QImage*>(painter.device()), QRectF(a, b), 2, inkOf(ringColor(1.0f), ring.alpha));
        break;
    }
    case LMGraphNodeShapeRoundedRectangle: {
        // A band one unit either side of the outline, in layout units like the triangles of
        // glDrawRoundedRectFrame.
        const QRectF r(ring.centerX - ring.radiusX, ring.centerY - ring.radiusY, 2 * ring.radiusX, 2 * ring.radiusY);
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRoundedRect(r.adjusted(-1, -1, 1, 1), ring.cornerRadius + 1, ring.cornerRadius + 1);
        path.addRoundedRect(r.adjusted(1, 1, -1, -1), std::max(0.0f, ring.cornerRadius - 1),
                            std::max(0.0f, ring.cornerRadius - 1));
        painter.save();
        painter.translate(frame.contentOffset);
        painter.scale(frame.zoomScale, frame.zoomScale);
        painter.fillPath(path, ringColor(ring.alpha));
        painter.restore();
        break;
    }
    }
}

} // namespace

void LMGraphFrameRasterPainter::paint(const LMGraphFrame& frame, QImage& target)
{
    collect();
    QColor clear = frame.clearColor.isValid() ? frame.clearColor.toRgb() : QColor(0, 0, 0, 0);
    if (frame.opaque) {
        clear.setAlpha(255);
    }
    const QRgb cleared = qPremultiply(clear.rgba());
    for (int y = 0; y < target.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y));
        std::fill(row, row + target.width(), cleared);
    }
    QPainter painter(&target);
    drawBackground(painter, frame);
    if (frame.debug) {
        strokeRect(target, QRectF(1, 1, frame.size.width() - 2, frame.size.height() - 2), 2, inkOf(Qt::red, 1.0));
    }
    if (!frame.hasGraph) {
        return;
    }
    if (frame.debug) {
        const QRectF f = frame.contentFrame;
        strokeRect(target, QRectF(frame.toView(f.topLeft()), frame.toView(f.bottomRight())), 1, inkOf(Qt::green, 1.0));
    }
    drawEdges(target, frame);
    drawBodies(painter, frame);
    drawLabels(painter, frame);
}

void LMGraphFrameRasterPainter::drawBackground(QPainter& painter, const LMGraphFrame& frame)
{
    if (!frame.background) {
        backgroundSprite_.reset();
        background_ = QImage();
        return;
    }
    if (backgroundSprite_.lock() != frame.background || backgroundSize_ != frame.size) {
        // Scaled once per size. OpenGL filters a minified texture and magnifies one with the
        // nearest texel; it decides by the larger of the two scales.
        const QImage& picture = frame.background->image();
        const double texelsPerPixel = std::max(picture.width() / std::max(1.0, double(frame.size.width())),
                                               picture.height() / std::max(1.0, double(frame.size.height())));
        const QImage source = blendEquivalent(picture, picture.size());
        background_ = QImage(frame.size, QImage::Format_ARGB32_Premultiplied);
        background_.fill(Qt::transparent);
        QPainter scaler(&background_);
        scaler.setCompositionMode(QPainter::CompositionMode_Source);
        scaler.setRenderHint(QPainter::SmoothPixmapTransform, texelsPerPixel > 1.0);
        scaler.drawImage(QRectF(QPointF(0, 0), QSizeF(frame.size)), source);
        scaler.end();
        backgroundSprite_ = frame.background;
        backgroundSize_ = frame.size;
        backgroundOpaque_ = !picture.hasAlphaChannel();
    }
    painter.setCompositionMode(backgroundOpaque_ && frame.opaque ? QPainter::CompositionMode_Source
                                                                 : QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(0, 0), background_);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void LMGraphFrameRasterPainter::drawEdges(QImage& target, const LMGraphFrame& frame)
{
    const std::vector<float>& v = frame.edgeVertices;
    if (v.empty()) {
        return;
    }
    // A wide line at 0.8 under a thin one of full strength, the same colour.
    const float w = frame.edgeLineWidth;
    const int wide = pixelsAcross(1 + w);
    const int thin = w > 0 ? pixelsAcross(w) : 0;
    const Ink wideInk = inkOf(frame.edgeColor, 0.8);
    const Ink thinInk = inkOf(frame.edgeColor, 1.0);
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
        drawLine(target, frame.toView(QPointF(v[i], v[i + 1])), frame.toView(QPointF(v[i + 2], v[i + 3])), wide, wideInk,
                 thin, thinInk);
    }
}

void LMGraphFrameRasterPainter::drawBodies(QPainter& painter, const LMGraphFrame& frame)
{
    for (const LMGraphFrame::Body& body : frame.bodies) {
        if (body.quad) {
            drawSprite(*static_cast<QImage*>(painter.device()), frame, body.quad->sprite, body.quad->origin);
        }
        if (body.ring) {
            drawRing(painter, frame, *body.ring);
        }
    }
}

void LMGraphFrameRasterPainter::drawLabels(QPainter& painter, const LMGraphFrame& frame)
{
    for (const LMGraphFrame::Quad& label : frame.labels) {
        drawSprite(*static_cast<QImage*>(painter.device()), frame, label.sprite, label.origin);
    }
}

void LMGraphFrameRasterPainter::drawSprite(QImage& target, const LMGraphFrame& frame, const LMSpritePtr& sprite,
                                           QPointF origin)
{
    if (!sprite) {
        return;
    }
    Entry& entry = entryFor(sprite);
    const QPointF at = frame.toView(origin);
    // The first pixel whose centre lies inside the quad, as OpenGL's rasteriser finds it.
    const QPoint pixel(static_cast<int>(std::ceil(at.x() - 0.5)), static_cast<int>(std::ceil(at.y() - 0.5)));
    const float scale = frame.zoomScale;
    const QSizeF display = sprite->displaySize();
    if (scale == 1.0f && display == sprite->contentSize()) {
        // One texel a pixel: OpenGL takes the nearest texel, which is a plain copy.
        blitOver(target, pixel, entry.image);
        return;
    }
    const double sx = scale * display.width() / std::max(1.0, sprite->contentSize().width());
    const double sy = scale * display.height() / std::max(1.0, sprite->contentSize().height());
    if (entry.scaled.isNull() || entry.scale != scale) {
        // Filtered as OpenGL filters a minified texture: bilinear, at the pixels' centres.
        const QSize size(static_cast<int>(std::ceil(entry.image.width() * sx)),
                         static_cast<int>(std::ceil(entry.image.height() * sy)));
        entry.scaled = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        entry.scaled.fill(Qt::transparent);
        QPainter scaler(&entry.scaled);
        scaler.setCompositionMode(QPainter::CompositionMode_Source);
        scaler.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0f);
        scaler.scale(sx, sy);
        scaler.drawImage(QPointF(0, 0), entry.image);
        scaler.end();
        entry.scale = scale;
    }
    blitOver(target, pixel, entry.scaled);
}

LMGraphFrameRasterPainter::Entry& LMGraphFrameRasterPainter::entryFor(const LMSpritePtr& sprite)
{
    auto found = images_.find(sprite.get());
    // An entry of a sprite that went, at an address a new sprite now has, is not this one's.
    if (found != images_.end() && found->second.sprite.lock() == sprite) {
        return found->second;
    }
    const QSizeF content = sprite->contentSize();
    Entry entry;
    entry.sprite = sprite;
    entry.image = blendEquivalent(sprite->image(), QSize(static_cast<int>(std::ceil(content.width())),
                                                         static_cast<int>(std::ceil(content.height()))));
    return images_[sprite.get()] = std::move(entry);
}

void LMGraphFrameRasterPainter::collect()
{
    for (auto it = images_.begin(); it != images_.end();) {
        if (it->second.sprite.expired()) {
            it = images_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace lumora
