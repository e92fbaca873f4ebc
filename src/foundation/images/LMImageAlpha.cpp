/*
 * Tells whether a picture's bitmap has alpha, grey or indexed pixels, and gives pictures an alpha
 * channel or a transparent margin. The queries rest on the layout imageBitmapInfo reports, so a
 * null picture answers false to each. The border function builds on the others: it takes its size
 * from imageWithAlpha, then draws picture and mask onto one canvas. A null picture or a canvas
 * that cannot be allocated gives a null image.
 */
#include "foundation/images/LMImageAlpha.h"

#include "foundation/images/LMImageConversion.h"

#include <QPainter>

namespace lumora {

bool hasAlpha(const QImage& image)
{
    switch (imageBitmapInfo(cgImage(image)).alphaInfo()) {
    case ImageAlphaInfo::PremultipliedLast:
    case ImageAlphaInfo::PremultipliedFirst:
    case ImageAlphaInfo::Last:
    case ImageAlphaInfo::First:
        return true;
    case ImageAlphaInfo::None:
    case ImageAlphaInfo::NoneSkipLast:
    case ImageAlphaInfo::NoneSkipFirst:
    case ImageAlphaInfo::Only:
        break;
    }
    return false;
}

bool isGrayscale(const QImage& image)
{
    return imageBitmapInfo(cgImage(image)).colorModel == ImageColorModel::Monochrome;
}

bool isIndexed(const QImage& image)
{
    return imageBitmapInfo(cgImage(image)).colorModel == ImageColorModel::Indexed;
}

QImage imageWithAlpha(const QImage& image)
{
    if (image.isNull() || hasAlpha(image)) {
        return image;
    }
    QImage copy(image.size(), QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull()) {
        return {};
    }
    // A new QImage's pixels are uninitialised, and drawing blends with what is there, so they are
    // cleared first.
    copy.fill(Qt::transparent);
    {
        QPainter painter(&copy);
        painter.drawImage(QPoint(0, 0), cgImage(image));
    }
    return copy;
}

QImage transparentBorderImage(const QImage& image, unsigned borderSize)
{
    const QImage withAlpha = imageWithAlpha(image);
    if (withAlpha.isNull()) {
        return {};
    }
    const int border = int(borderSize);
    // A 10 x 8 picture with a border of 2 gets a 14 x 12 canvas.
    const QSize canvasSize = withAlpha.size() + QSize(2 * border, 2 * border);
    QImage canvas(canvasSize, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        return {};
    }
    canvas.fill(Qt::transparent);
    const QImage mask = newBorderMask(borderSize, canvasSize);
    {
        QPainter painter(&canvas);
        painter.drawImage(QPoint(border, border), cgImage(image));
        // The mask's black border clears whatever the picture left there.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(QPoint(0, 0), mask.convertToFormat(QImage::Format_Alpha8));
    }
    setImageDisplaySize(canvas, imageDisplaySize(withAlpha));
    return canvas;
}

QImage newBorderMask(unsigned borderSize, const QSize& size)
{
    QImage mask(size, QImage::Format_Grayscale8);
    if (mask.isNull()) {
        return {};
    }
    mask.fill(0);
    const int border = int(borderSize);
    // For 14 x 12 and a border of 2 this covers x 2 to 11 and y 2 to 9; QRect's right and bottom
    // are the last pixels inside, hence the <= below. A border of half a side or more leaves it
    // empty, and the mask stays black.
    const QRect inner(border, border, size.width() - 2 * border, size.height() - 2 * border);
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = inner.left(); x <= inner.right(); ++x) {
            row[x] = 0xFF;
        }
    }
    return mask;
}

} // namespace lumora
