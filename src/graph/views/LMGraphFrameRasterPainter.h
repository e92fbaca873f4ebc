#pragma once

#include "graph/gl/LMSprite.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <unordered_map>

class QPainter;

namespace lumora {

struct LMGraphFrame;

// Draws graph frames with QPainter into an image, pixel for pixel as LMGraphFrameGLPainter
// draws them: where OpenGL is a software renderer this is the same picture at a fraction of
// the cost (no rasteriser set-up per primitive, no texture filtering where the scale is 1:1,
// no read-back). It follows OpenGL's rules where they differ from QPainter's: sprites blend as
// their texels would (colour times alpha, over one minus alpha), a sprite at scale 1 is placed
// on the pixel grid as nearest-texel sampling places it, wide lines are columns or rows of
// pixels across their minor axis, and the background is magnified without filtering.
//
// Sprites are converted once and kept while their sprite lives; scaled copies are made once
// per zoom scale.
class LMGraphFrameRasterPainter {
public:
    // The image must have the frame's size and a 32-bit premultiplied format.
    void paint(const LMGraphFrame& frame, QImage& target);

private:
    struct Entry {
        std::weak_ptr<const LMSprite> sprite;
        QImage image;
        float scale = 1.0f;
        QImage scaled;
    };

    void drawBackground(QPainter& painter, const LMGraphFrame& frame);
    void drawEdges(QImage& target, const LMGraphFrame& frame);
    void drawBodies(QPainter& painter, const LMGraphFrame& frame);
    void drawLabels(QPainter& painter, const LMGraphFrame& frame);
    void drawSprite(QImage& target, const LMGraphFrame& frame, const LMSpritePtr& sprite, QPointF origin);
    Entry& entryFor(const LMSpritePtr& sprite);
    void collect();

    std::unordered_map<const LMSprite*, Entry> images_;
    std::weak_ptr<const LMSprite> backgroundSprite_;
    QSize backgroundSize_;
    QImage background_;
    bool backgroundOpaque_ = false;
};

} // namespace lumora
