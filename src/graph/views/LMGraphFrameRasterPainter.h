#pragma once

#include "graph/gl/LMSprite.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <unordered_map>
#include <vector>

namespace lumora {

struct LMGraphFrame;
class LMWorkerPool;

// Draws graph frames with QPainter into an image, pixel for pixel as LMGraphFrameGLPainter
// draws them: where OpenGL is a software renderer this is the same picture at a fraction of
// the cost (no rasteriser set-up per primitive, no texture filtering where the scale is 1:1,
// no read-back). It follows OpenGL's rules where they differ from QPainter's: sprites blend as
// their texels would (colour times alpha, over one minus alpha), a sprite at scale 1 is placed
// on the pixel grid as nearest-texel sampling places it, wide lines are columns or rows of
// pixels across their minor axis, and the background is magnified without filtering.
//
// Sprites are converted once and kept while their sprite lives; scaled copies are made once
// per zoom scale. A frame is set up once (which sprite goes where, how each line is walked)
// and then drawn in bands of rows shared among a few threads, as a software OpenGL shares its
// tiles: every pixel belongs to one band and sees the same operations in the same order, so
// the picture does not depend on how the rows were shared.
class LMGraphFrameRasterPainter {
public:
    // threads: how many threads draw a frame, the calling one included (0: as many as help on
    // this processor); rowsPerBand: the rows one task draws (0: the usual).
    explicit LMGraphFrameRasterPainter(int threads = 0, int rowsPerBand = 0);
    ~LMGraphFrameRasterPainter();
    LMGraphFrameRasterPainter(const LMGraphFrameRasterPainter&) = delete;
    LMGraphFrameRasterPainter& operator=(const LMGraphFrameRasterPainter&) = delete;

    // The image must have the frame's size and a 32-bit premultiplied format.
    void paint(const LMGraphFrame& frame, QImage& target);

private:
    struct Entry {
        std::weak_ptr<const LMSprite> sprite;
        QImage image;
        // Whether a texel is one unit of the sprite's display size, and the units a texel is.
        bool texelIsUnit = true;
        QSizeF unitsPerTexel;
        float scale = 1.0f;
        QImage scaled;
    };
    struct DrawList;
    // A picture's pixels as the bands read them (QImage's accessors cost a call and a visit to
    // its data each, in every band).
    struct Pixels {
        const uchar* bits = nullptr;
        qsizetype stride = 0;
        int width = 0;
        int height = 0;

        explicit operator bool() const { return bits != nullptr; }
    };
    // A sprite's picture as a frame shows it.
    struct Resolved {
        std::weak_ptr<const LMSprite> sprite;
        Pixels pixels;
    };
    // The pictures of the bodies (or the labels) of the last frame and of this one, in order.
    struct Places {
        std::vector<Resolved> last;
        std::vector<Resolved> next;
        size_t cursor = 0;

        void clear();
        // This frame's become the last.
        void turn();
    };

    void prepareBackground(const LMGraphFrame& frame);
    void prepareDrawList(const LMGraphFrame& frame);
    const Resolved& resolve(Places& places, const LMGraphFrame& frame, const LMSpritePtr& sprite);
    // The picture of the sprite as it is blended at the frame's scale.
    const QImage& imageFor(const LMGraphFrame& frame, const LMSpritePtr& sprite);
    static Pixels pixelsOf(const QImage& image);
    // Where the top-left pixel of a quad goes.
    static QPoint pixelOf(const LMGraphFrame& frame, QPointF origin);
    Entry& entryFor(const LMSpritePtr& sprite);
    void collect();

    static constexpr int kFramesBetweenCollections = 30;

    int rowsPerBand_;
    int framesSinceCollection_ = kFramesBetweenCollections;
    std::unique_ptr<LMWorkerPool> pool_;
    std::unique_ptr<DrawList> list_;
    std::unordered_map<const LMSprite*, Entry> images_;
    Places bodyPlaces_;
    Places labelPlaces_;
    float resolvedScale_ = 0;
    std::weak_ptr<const LMSprite> backgroundSprite_;
    QSize backgroundSize_;
    QImage background_;
    bool backgroundOpaque_ = false;
};

} // namespace lumora
