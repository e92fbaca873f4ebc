#pragma once

#include "foundation/images/LMImageConversion.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace lumora {

// What making a picture fit for the screen does with a bitmap of a given layout: keep it, or
// redraw it into 8-bit components (bits per component, colour model and bitmap information of
// the new bitmap; the colour model is RGB for a new device RGB space).
struct ScreenRedraw {
    bool redraw = false;
    ImageColorModel colorModel = ImageColorModel::Unknown;
    int bitsPerComponent = 0;
    std::uint32_t bitmapInfo = 0;
};
ScreenRedraw screenRedrawFor(const ImageBitmapInfo& info, bool removeAlpha);

// The picture itself, or a copy redrawn into a bitmap the screen draws directly (rules in
// screenRedrawFor); a null image when no bitmap could be made. The display size is kept.
QImage imageSuitableForScreen(const QImage& image, bool removeAlpha);
QImage imageSuitableForScreen(const QImage& image);

// The size that covers the bounds with the picture's aspect ratio kept (one side may exceed
// its bound); an empty size for a picture without a display size.
QSizeF coverSize(const QSizeF& displaySize, const QSizeF& bounds);

// Every resize covers the bounds and keeps the aspect ratio; the content mode, transform,
// transposition and interpolation quality are accepted for their callers' sake and change
// nothing (drawing uses one smooth resampling).
QImage resizedImageWithContentMode(const QImage& image, unsigned contentMode, const QSizeF& bounds,
    int interpolationQuality);
QImage resizedImage(const QImage& image, const QSizeF& newSize, int interpolationQuality);
QImage resizedImage(const QImage& image, const QSizeF& newSize, const QTransform& transform,
    bool drawTransposed, int interpolationQuality);
QTransform transformForOrientation(const QImage& image, const QSizeF& newSize);

// A new picture of exactly the given display size with the old one drawn to cover it, centred,
// the overflow cut equally from both sides; a null image for a picture without pixels or
// display size, or for an empty size. The bitmap holds the size rounded to whole pixels.
QImage imageWithSize(const QImage& image, const QSizeF& newSize);

// The part of the bitmap inside the rectangle (pixels, top-left origin), the rectangle's size
// as display size.
QImage croppedImage(const QImage& image, const QRectF& rect);

QImage normalize(const QImage& image);

} // namespace lumora
