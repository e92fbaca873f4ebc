#include "graph/views/LMGraphFrameRasterPainter.h"

#include "graph/gl/GLDrawing.h"
#include "graph/layout/LMWorkerPool.h"
#include "graph/views/LMGraphFrame.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <thread>
#include <vector>

namespace lumora {

namespace {

constexpr float kRingGrey = 0.2f;
constexpr int kRingSegments = 96;
// Rows one task draws: thin enough that the threads share a frame evenly, thick enough that
// each band's pass over the draw list costs little.
constexpr int kRowsPerBand = 32;
// Beyond four threads a frame hardly comes sooner (waking them and the frame's memory cost
// about what they save), and the map is not all the machine runs.
constexpr int kMaxThreads = 4;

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
    quint32 pixel = 0;
    quint32 keep = 255;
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

inline void blendRun(QRgb* pixels, int count, const Ink& ink)
{
    for (int k = 0; k < count; ++k) {
        blend(pixels[k], ink);
    }
}

// The target's pixels, shared by the bands (QImage's own accessors may detach, which is no
// business of several threads at once).
struct Canvas {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;

    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits + y * stride); }
};

// The rows [first, end) of one band.
struct Rows {
    int first = 0;
    int end = 0;

    bool meets(int top, int bottom) const { return bottom >= first && top < end; }
};

// A line of the given width from a to b (view pixels), as OpenGL rasterises it without
// antialiasing: every pixel whose centre lies along the major axis between the ends (the last
// one left out) gets the pixels across the minor axis whose centres lie within half the width.
// A core of another width and ink may be drawn over it in the same walk: the map's edges are a
// wide line under a thin opaque one of the same colour, and drawing all wide lines before all
// thin ones gives the same pixels. (QPainter's own line drawing hands long lines to worker
// threads, which costs more than the line on a busy machine.)
//
// Set up once a frame; each band walks only the part that may fall in its rows, from the same
// fixed-point start, so that the pixels do not depend on where the bands are cut.
struct LineWalk {
    bool xMajor = true;
    // The pixels along the major axis.
    int first = 0;
    int last = -1;
    // Where the band and the core start across the minor axis at `first`, in 16.16 fixed
    // point (a band's first pixel is the ceiling), and how much that moves a pixel.
    int64_t band = 0;
    int64_t core = 0;
    int64_t step = 0;
    int width = 1;
    int coreWidth = 0;
    Ink ink;
    Ink coreInk;
    // The rows it may touch.
    int top = 0;
    int bottom = -1;
};

constexpr double kFixedOne = 65536.0;

inline int fixedCeiling(int64_t fixed)
{
    return static_cast<int>((fixed + 0xffff) >> 16);
}

LineWalk walkOf(const Canvas& canvas, QPointF a, QPointF b, int width, const Ink& ink, int coreWidth = 0,
                const Ink& coreInk = Ink{})
{
    LineWalk walk;
    walk.xMajor = std::fabs(b.x() - a.x()) >= std::fabs(b.y() - a.y());
    walk.width = width;
    walk.coreWidth = coreWidth;
    walk.ink = ink;
    walk.coreInk = coreInk;
    double major0 = walk.xMajor ? a.x() : a.y();
    double major1 = walk.xMajor ? b.x() : b.y();
    double minor0 = walk.xMajor ? a.y() : a.x();
    double minor1 = walk.xMajor ? b.y() : b.x();
    if (major1 < major0) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    const int majorExtent = walk.xMajor ? canvas.width : canvas.height;
    const int minorExtent = walk.xMajor ? canvas.height : canvas.width;
    const double length = major1 - major0;
    const double slope = length > 0 ? (minor1 - minor0) / length : 0.0;
    // Pixels whose centres i + 0.5 lie in [major0, major1).
    walk.first = std::max(0, static_cast<int>(std::ceil(major0 - 0.5)));
    walk.last = std::min(majorExtent - 1, static_cast<int>(std::ceil(major1 - 0.5)) - 1);
    if (walk.first > walk.last) {
        return walk;
    }
    const double minorAtFirst = minor0 + (walk.first + 0.5 - major0) * slope;
    walk.band = std::llround((minorAtFirst - width / 2.0 - 0.5) * kFixedOne);
    walk.core = std::llround((minorAtFirst - coreWidth / 2.0 - 0.5) * kFixedOne);
    walk.step = std::llround(slope * kFixedOne);
    if (!walk.xMajor) {
        walk.top = walk.first;
        walk.bottom = walk.last;
        return walk;
    }
    // The minor extent is linear along the walk: its ends bound it.
    const int64_t run = int64_t(walk.last - walk.first) * walk.step;
    int top = minorExtent;
    int bottom = -1;
    for (const int64_t offset : {int64_t(0), run}) {
        const int bandStart = fixedCeiling(walk.band + offset);
        const int coreStart = fixedCeiling(walk.core + offset);
        top = std::min(top, coreWidth > 0 ? std::min(bandStart, coreStart) : bandStart);
        bottom = std::max(bottom, std::max(bandStart + width, coreStart + coreWidth) - 1);
    }
    walk.top = std::max(0, top);
    walk.bottom = std::min(minorExtent - 1, bottom);
    return walk;
}

inline QRgb& pixelAt(uchar* line, int j, qsizetype minorStep)
{
    return *reinterpret_cast<QRgb*>(line + j * minorStep);
}

void drawWalk(const Canvas& canvas, const LineWalk& walk, Rows rows)
{
    if (!rows.meets(walk.top, walk.bottom)) {
        return;
    }
    int first = walk.first;
    int last = walk.last;
    int minorLow = 0;
    int minorHigh = (walk.xMajor ? canvas.height : canvas.width) - 1;
    if (walk.xMajor) {
        minorLow = std::max(minorLow, rows.first);
        minorHigh = std::min(minorHigh, rows.end - 1);
    } else {
        first = std::max(first, rows.first);
        last = std::min(last, rows.end - 1);
    }
    if (walk.step != 0 && first <= last) {
        // Only the steps whose pixels may fall within [minorLow, minorHigh] (the band's rows,
        // or the frame's columns); a pixel stands at most `reach` from where its band starts.
        const int reach = std::max(walk.width, walk.coreWidth) + 3;
        double from = walk.first + ((minorLow - reach) * kFixedOne - double(walk.band)) / double(walk.step);
        double to = walk.first + ((minorHigh + 1 + reach) * kFixedOne - double(walk.band)) / double(walk.step);
        if (from > to) {
            std::swap(from, to);
        }
        from = std::clamp(std::floor(from) - 1, double(first), double(last) + 1);
        to = std::clamp(std::ceil(to) + 1, double(first) - 1, double(last));
        first = static_cast<int>(from);
        last = static_cast<int>(to);
    }
    if (first > last) {
        return;
    }
    const qsizetype majorStep = walk.xMajor ? qsizetype(sizeof(QRgb)) : canvas.stride;
    const qsizetype minorStep = walk.xMajor ? canvas.stride : qsizetype(sizeof(QRgb));
    const int width = walk.width;
    const int coreWidth = walk.coreWidth;
    const int64_t step = walk.step;
    const Ink ink = walk.ink;
    const Ink coreInk = walk.coreInk;
    int64_t band = walk.band + int64_t(first - walk.first) * step;
    int64_t core = walk.core + int64_t(first - walk.first) * step;
    uchar* line = canvas.bits + first * majorStep;
    // Each pixel gets the wide line's ink, then the core's; an opaque core is simply stored
    // over whatever the ink made of the pixel.
    const bool opaqueCore = coreInk.keep == 0;
    if (walk.xMajor) {
        // A line that runs along the rows keeps its rows for several columns at a time: each
        // such run of columns is drawn a row at a time.
        for (int i = first; i <= last;) {
            const int bandStart = fixedCeiling(band);
            const int coreStart = fixedCeiling(core);
            int columns = 1;
            band += step;
            core += step;
            for (; i + columns <= last && fixedCeiling(band) == bandStart && fixedCeiling(core) == coreStart; ++columns) {
                band += step;
                core += step;
            }
            const int bandTo = std::min(minorHigh, bandStart + width - 1);
            for (int j = std::max(minorLow, bandStart); j <= bandTo; ++j) {
                blendRun(canvas.row(j) + i, columns, ink);
            }
            const int coreTo = std::min(minorHigh, coreStart + coreWidth - 1);
            for (int j = std::max(minorLow, coreStart); j <= coreTo; ++j) {
                if (opaqueCore) {
                    std::fill_n(canvas.row(j) + i, columns, coreInk.pixel);
                } else {
                    blendRun(canvas.row(j) + i, columns, coreInk);
                }
            }
            i += columns;
        }
        return;
    }
    for (int i = first; i <= last; ++i, band += step, core += step, line += majorStep) {
        const int bandStart = fixedCeiling(band);
        const int coreStart = fixedCeiling(core);
        const int bandTo = std::min(minorHigh, bandStart + width - 1);
        for (int j = std::max(minorLow, bandStart); j <= bandTo; ++j) {
            blend(pixelAt(line, j, minorStep), ink);
        }
        const int coreTo = std::min(minorHigh, coreStart + coreWidth - 1);
        for (int j = std::max(minorLow, coreStart); j <= coreTo; ++j) {
            QRgb& pixel = pixelAt(line, j, minorStep);
            if (opaqueCore) {
                pixel = coreInk.pixel;
            } else {
                blend(pixel, coreInk);
            }
        }
    }
}

// Draws a premultiplied sprite over the canvas with its top-left pixel at `at` (source over),
// within the rows, four pixels at a time. QPainter does the same blend but costs a few
// microseconds a call in its set-up, which a thousand sprites a frame feel.
template <typename Pixels>
void blitOver(const Canvas& canvas, Rows rows, QPoint at, const Pixels& sprite)
{
    const QRect area = QRect(at, QSize(sprite.width, sprite.height))
                           .intersected(QRect(0, rows.first, canvas.width, rows.end - rows.first));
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
        const QRgb* src = reinterpret_cast<const QRgb*>(sprite.bits + (y - at.y()) * sprite.stride) + (area.left() - at.x());
        QRgb* dst = canvas.row(y) + area.left();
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
void addRectOutline(std::vector<LineWalk>& walks, const Canvas& canvas, const QRectF& r, int width, const Ink& ink)
{
    const QPointF corners[] = {r.topLeft(), r.bottomLeft(), r.bottomRight(), r.topRight()};
    for (int i = 0; i < 4; ++i) {
        walks.push_back(walkOf(canvas, corners[i], corners[(i + 1) % 4], width, ink));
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

// The rows a ring may touch: its box, the widest band (one and a half units) and the pixel
// lines around it.
void ringRows(const LMGraphFrame& frame, const LMGraphFrame::Ring& ring, int& top, int& bottom)
{
    const double reach = 2.0 * frame.zoomScale + 3.0;
    top = static_cast<int>(std::floor(frame.toView(QPointF(0, ring.centerY - ring.radiusY)).y() - reach));
    bottom = static_cast<int>(std::ceil(frame.toView(QPointF(0, ring.centerY + ring.radiusY)).y() + reach));
}

// Draws one ring within the band: QPainter fills the bands of the round shapes (clipped to the
// band's rows, which leaves every pixel inside them as it would be), the rectangle is a line
// loop like the edges.
void drawRing(QPainter& painter, const Canvas& canvas, Rows rows, const LMGraphFrame& frame,
              const LMGraphFrame::Ring& ring)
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
        std::vector<LineWalk> outline;
        addRectOutline(outline, canvas, QRectF(a, b), 2, inkOf(ringColor(1.0f), ring.alpha));
        for (const LineWalk& walk : outline) {
            drawWalk(canvas, walk, rows);
        }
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

// A QPainter on the canvas that draws within one band's rows, made when the band first needs
// one (most bands of most frames have no ring).
class BandPainter {
public:
    BandPainter(const Canvas& canvas, Rows rows) : canvas_(canvas), rows_(rows) {}

    QPainter& painter()
    {
        if (!painter_) {
            // An image of its own over the same pixels: one painter per image at a time.
            image_ = QImage(canvas_.bits, canvas_.width, canvas_.height, canvas_.stride,
                            QImage::Format_ARGB32_Premultiplied);
            painter_ = std::make_unique<QPainter>(&image_);
            painter_->setClipRect(QRect(0, rows_.first, canvas_.width, rows_.end - rows_.first));
        }
        return *painter_;
    }

private:
    Canvas canvas_;
    Rows rows_;
    QImage image_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace

// What a frame draws, in drawing order, as the bands walk it.
struct LMGraphFrameRasterPainter::DrawList {
    struct Blit {
        Pixels pixels;
        QPoint at;
        int bottom = -1;
        // A body's pulse ring, drawn over it.
        const LMGraphFrame::Ring* ring = nullptr;
        int ringTop = 0;
        int ringBottom = -1;
    };

    Canvas canvas;
    quint32 cleared = 0;
    Pixels background;
    // Whether the background covers every pixel as it is (the clear is then left out).
    bool backgroundCovers = false;
    bool backgroundOpaque = false;
    std::vector<LineWalk> outlines;
    std::vector<LineWalk> edges;
    std::vector<Blit> bodies;
    std::vector<Blit> labels;

    void clear()
    {
        outlines.clear();
        edges.clear();
        bodies.clear();
        labels.clear();
    }
};

LMGraphFrameRasterPainter::LMGraphFrameRasterPainter(int threads, int rowsPerBand)
    : rowsPerBand_(rowsPerBand > 0 ? rowsPerBand : kRowsPerBand), list_(std::make_unique<DrawList>())
{
    if (threads <= 0) {
        threads = std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxThreads);
    }
    if (threads > 1) {
        pool_ = std::make_unique<LMWorkerPool>(threads);
    }
}

LMGraphFrameRasterPainter::~LMGraphFrameRasterPainter() = default;

void LMGraphFrameRasterPainter::paint(const LMGraphFrame& frame, QImage& target)
{
    collect();
    prepareBackground(frame);
    DrawList& list = *list_;
    list.clear();
    list.canvas = Canvas{target.bits(), target.bytesPerLine(), target.width(), target.height()};
    QColor clear = frame.clearColor.isValid() ? frame.clearColor.toRgb() : QColor(0, 0, 0, 0);
    if (frame.opaque) {
        clear.setAlpha(255);
    }
    list.cleared = qPremultiply(clear.rgba());
    list.background = background_.isNull() ? Pixels() : pixelsOf(background_);
    list.backgroundOpaque = !background_.isNull() && backgroundOpaque_ && frame.opaque;
    list.backgroundCovers = list.backgroundOpaque && background_.size() == target.size();
    prepareDrawList(frame);

    const Canvas& canvas = list.canvas;
    const auto drawBand = [this, &frame, &list, &canvas](int band) {
        const Rows rows{band * rowsPerBand_, std::min(canvas.height, (band + 1) * rowsPerBand_)};
        if (!list.backgroundCovers) {
            for (int y = rows.first; y < rows.end; ++y) {
                std::fill(canvas.row(y), canvas.row(y) + canvas.width, list.cleared);
            }
        }
        const Pixels& background = list.background;
        if (background && list.backgroundOpaque) {
            for (int y = rows.first; y < std::min(rows.end, background.height); ++y) {
                const auto* source = reinterpret_cast<const QRgb*>(background.bits + y * background.stride);
                std::copy(source, source + std::min(canvas.width, background.width), canvas.row(y));
            }
        } else if (background) {
            blitOver(canvas, rows, QPoint(0, 0), background);
        }
        for (const LineWalk& walk : list.outlines) {
            drawWalk(canvas, walk, rows);
        }
        for (const LineWalk& walk : list.edges) {
            drawWalk(canvas, walk, rows);
        }
        BandPainter painter(canvas, rows);
        for (const DrawList::Blit& body : list.bodies) {
            if (body.pixels && rows.meets(body.at.y(), body.bottom)) {
                blitOver(canvas, rows, body.at, body.pixels);
            }
            if (body.ring && rows.meets(body.ringTop, body.ringBottom)) {
                drawRing(painter.painter(), canvas, rows, frame, *body.ring);
            }
        }
        for (const DrawList::Blit& label : list.labels) {
            if (rows.meets(label.at.y(), label.bottom)) {
                blitOver(canvas, rows, label.at, label.pixels);
            }
        }
    };
    const int bands = (canvas.height + rowsPerBand_ - 1) / rowsPerBand_;
    if (pool_) {
        pool_->run(bands, drawBand);
    } else {
        for (int band = 0; band < bands; ++band) {
            drawBand(band);
        }
    }
}

void LMGraphFrameRasterPainter::prepareBackground(const LMGraphFrame& frame)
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
}

void LMGraphFrameRasterPainter::prepareDrawList(const LMGraphFrame& frame)
{
    DrawList& list = *list_;
    const Canvas& canvas = list.canvas;
    if (frame.debug) {
        addRectOutline(list.outlines, canvas, QRectF(1, 1, frame.size.width() - 2, frame.size.height() - 2), 2,
                       inkOf(Qt::red, 1.0));
    }
    if (!frame.hasGraph) {
        return;
    }
    if (frame.debug) {
        const QRectF f = frame.contentFrame;
        addRectOutline(list.outlines, canvas, QRectF(frame.toView(f.topLeft()), frame.toView(f.bottomRight())), 1,
                       inkOf(Qt::green, 1.0));
    }
    const std::vector<float>& v = frame.edgeVertices;
    if (!v.empty()) {
        // A wide line at 0.8 under a thin one of full strength, the same colour.
        const float w = frame.edgeLineWidth;
        const int wide = pixelsAcross(1 + w);
        const int thin = w > 0 ? pixelsAcross(w) : 0;
        const Ink wideInk = inkOf(frame.edgeColor, 0.8);
        const Ink thinInk = inkOf(frame.edgeColor, 1.0);
        list.edges.reserve(v.size() / 4);
        for (size_t i = 0; i + 3 < v.size(); i += 4) {
            list.edges.push_back(walkOf(canvas, frame.toView(QPointF(v[i], v[i + 1])),
                                        frame.toView(QPointF(v[i + 2], v[i + 3])), wide, wideInk, thin, thinInk));
        }
    }
    if (resolvedScale_ != frame.zoomScale) {
        // Scaled pictures are made anew.
        bodyPlaces_.clear();
        labelPlaces_.clear();
        resolvedScale_ = frame.zoomScale;
    }
    list.bodies.reserve(frame.bodies.size());
    bodyPlaces_.next.reserve(frame.bodies.size());
    for (const LMGraphFrame::Body& body : frame.bodies) {
        DrawList::Blit blit;
        if (body.quad && body.quad->sprite) {
            const Resolved& resolved = resolve(bodyPlaces_, frame, body.quad->sprite);
            blit.pixels = resolved.pixels;
            blit.at = pixelOf(frame, body.quad->origin);
            blit.bottom = blit.at.y() + blit.pixels.height - 1;
        }
        if (body.ring) {
            blit.ring = &*body.ring;
            ringRows(frame, *body.ring, blit.ringTop, blit.ringBottom);
        }
        if (blit.pixels || blit.ring) {
            list.bodies.push_back(blit);
        }
    }
    list.labels.reserve(frame.labels.size());
    labelPlaces_.next.reserve(frame.labels.size());
    for (const LMGraphFrame::Quad& label : frame.labels) {
        if (label.sprite) {
            const Resolved& resolved = resolve(labelPlaces_, frame, label.sprite);
            DrawList::Blit blit;
            blit.pixels = resolved.pixels;
            blit.at = pixelOf(frame, label.origin);
            blit.bottom = blit.at.y() + blit.pixels.height - 1;
            list.labels.push_back(blit);
        }
    }
    bodyPlaces_.turn();
    labelPlaces_.turn();
}

void LMGraphFrameRasterPainter::Places::clear()
{
    last.clear();
    next.clear();
    cursor = 0;
}

void LMGraphFrameRasterPainter::Places::turn()
{
    std::swap(last, next);
    next.clear();
    cursor = 0;
}

QPoint LMGraphFrameRasterPainter::pixelOf(const LMGraphFrame& frame, QPointF origin)
{
    // The first pixel whose centre lies inside the quad, as OpenGL's rasteriser finds it.
    const QPointF at = frame.toView(origin);
    return QPoint(static_cast<int>(std::ceil(at.x() - 0.5)), static_cast<int>(std::ceil(at.y() - 0.5)));
}

const LMGraphFrameRasterPainter::Resolved& LMGraphFrameRasterPainter::resolve(Places& places, const LMGraphFrame& frame,
                                                                                const LMSpritePtr& sprite)
{
    // A frame shows its sprites in the order the last one did, give or take the nodes that
    // came into view or left it: looking a few places ahead of the last one found costs less
    // than finding the entry again. Owners are compared, and what is found moved on, so that
    // no sprite's counts change (every thread holding a frame changes them).
    constexpr size_t kLookAhead = 8;
    const size_t end = std::min(places.last.size(), places.cursor + kLookAhead);
    for (size_t j = places.cursor; j < end; ++j) {
        Resolved& candidate = places.last[j];
        if (candidate.pixels && !candidate.sprite.owner_before(sprite) && !sprite.owner_before(candidate.sprite)) {
            places.cursor = j + 1;
            places.next.push_back(std::move(candidate));
            candidate.pixels = Pixels();
            return places.next.back();
        }
    }
    places.next.push_back({sprite, pixelsOf(imageFor(frame, sprite))});
    return places.next.back();
}

LMGraphFrameRasterPainter::Pixels LMGraphFrameRasterPainter::pixelsOf(const QImage& image)
{
    return Pixels{image.constBits(), image.bytesPerLine(), image.width(), image.height()};
}

const QImage& LMGraphFrameRasterPainter::imageFor(const LMGraphFrame& frame, const LMSpritePtr& sprite)
{
    Entry& entry = entryFor(sprite);
    const float scale = frame.zoomScale;
    if (scale == 1.0f && entry.texelIsUnit) {
        // One texel a pixel: OpenGL takes the nearest texel, which is a plain copy.
        return entry.image;
    }
    if (entry.scaled.isNull() || entry.scale != scale) {
        // Filtered as OpenGL filters a minified texture: bilinear, at the pixels' centres.
        const double sx = scale * entry.unitsPerTexel.width();
        const double sy = scale * entry.unitsPerTexel.height();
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
    return entry.scaled;
}

LMGraphFrameRasterPainter::Entry& LMGraphFrameRasterPainter::entryFor(const LMSpritePtr& sprite)
{
    auto found = images_.find(sprite.get());
    // An entry of a sprite that went, at an address a new sprite now has, is not this one's.
    // (Comparing owners asks nothing of the sprite's counts, which every thread holding a
    // frame keeps changing.)
    if (found != images_.end() && !found->second.sprite.owner_before(sprite) &&
        !sprite.owner_before(found->second.sprite)) {
        return found->second;
    }
    const QSizeF content = sprite->contentSize();
    const QSizeF display = sprite->displaySize();
    Entry entry;
    entry.sprite = sprite;
    entry.image = blendEquivalent(sprite->image(), QSize(static_cast<int>(std::ceil(content.width())),
                                                         static_cast<int>(std::ceil(content.height()))));
    entry.texelIsUnit = display == content;
    entry.unitsPerTexel = QSizeF(display.width() / std::max(1.0, content.width()),
                                 display.height() / std::max(1.0, content.height()));
    return images_[sprite.get()] = std::move(entry);
}

void LMGraphFrameRasterPainter::collect()
{
    // Every so many frames: a pass over every entry costs more than a frame's worth of the
    // memory of sprites that went meanwhile.
    if (++framesSinceCollection_ < kFramesBetweenCollections) {
        return;
    }
    framesSinceCollection_ = 0;
    // They may point into entries about to go (and they keep sprites that went).
    bodyPlaces_.clear();
    labelPlaces_.clear();
    for (auto it = images_.begin(); it != images_.end();) {
        if (it->second.sprite.expired()) {
            it = images_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace lumora
