/*
 * Keeps one transparent image in two alternating states: open for painting through a QPainter made
 * on demand, or readable once that painter has ended.
 */
#include "graph/gl/EAGLBitmapForTexture.h"

#include "graph/gl/GLDrawing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

int storageSide(double side)
{
    // Clamping keeps the cast to unsigned defined, and the minimum of 1 keeps the image from being
    // null: 100 gives 128, and -5 gives at least 1.
    const double clamped = std::clamp(side, 0.0, 65536.0);
    return static_cast<int>(std::max<uint32_t>(1, nextPowerOfTwo(static_cast<uint32_t>(clamped))));
}

} // namespace

EAGLBitmapForTexture::EAGLBitmapForTexture(const QSizeF& contentSize)
    : contentSize_(contentSize)
    , image_(storageSide(contentSize.width()), storageSide(contentSize.height()), QImage::Format_RGBA8888_Premultiplied)
{
    image_.fill(Qt::transparent);
}

EAGLBitmapForTexture::~EAGLBitmapForTexture() = default;

QPainter* EAGLBitmapForTexture::context()
{
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing);
        painter_->setRenderHint(QPainter::TextAntialiasing);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform);
    }
    return painter_.get();
}

const QImage& EAGLBitmapForTexture::image()
{
    // A later context() begins a new painter on the same pixels; the pointer handed out earlier is
    // dead.
    painter_.reset();
    return image_;
}

} // namespace lumora
