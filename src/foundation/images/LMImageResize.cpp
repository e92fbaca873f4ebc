#include "foundation/images/LMImageResize.h"

#include "foundation/images/LMImageAlpha.h"

#include <QPainter>

#include <cmath>

namespace lumora {

namespace {

bool alphaInfoHasAlpha(ImageAlphaInfo info)
{
    return info == ImageAlphaInfo::PremultipliedLast || info == ImageAlphaInfo::PremultipliedFirst
        || info == ImageAlphaInfo::Last || info == ImageAlphaInfo::First;
}

// The 8-bit QImage format with the given colour model and alpha arrangement. Qt holds every
// colour picture in RGB, so a colour model Qt cannot hold is drawn in RGB too.
QImage::Format formatForRedraw(const ScreenRedraw& plan)
{
    const auto alpha = ImageAlphaInfo(plan.bitmapInfo & ImageBitmap::AlphaInfoMask);
    if (plan.colorModel == ImageColorModel::Monochrome && alpha == ImageAlphaInfo::None) {
        return QImage::Format_Grayscale8;
    }
    switch (alpha) {
    case ImageAlphaInfo::None:
        return QImage::Format_RGB888;
    case ImageAlphaInfo::PremultipliedLast:
        return QImage::Format_RGBA8888_Premultiplied;
    case ImageAlphaInfo::PremultipliedFirst:
        return QImage::Format_ARGB32_Premultiplied;
    case ImageAlphaInfo::Last:
        return QImage::Format_RGBA8888;
    case ImageAlphaInfo::First:
        return QImage::Format_ARGB32;
    case ImageAlphaInfo::NoneSkipLast:
        return QImage::Format_RGBX8888;
    case ImageAlphaInfo::NoneSkipFirst:
        return QImage::Format_RGB32;
    case ImageAlphaInfo::Only:
        return QImage::Format_Alpha8;
    }
    return QImage::Format_RGBX8888;
}

// Qt's smooth scaling hands large sources to a thread pool of its own; below this source area
// it scales on the calling thread.
constexpr qint64 kSingleThreadedScaleArea = qint64(2) << 16;

bool isFourByteFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
        || format == QImage::Format_RGBX8888 || format == QImage::Format_RGBA8888_Premultiplied;
}

// Each 2 x 2 block averaged into one pixel: an exact area average, channel by channel
// (premultiplied or opaque pixels only, so plain averaging is right).
QImage halved(const QImage& source)
{
    const int width = source.width() / 2;
    const int height = source.height() / 2;
    QImage result(width, height, source.format());
    if (result.isNull()) {
        return {};
    }
    for (int y = 0; y < height; ++y) {
        const uchar* top = source.constScanLine(2 * y);
        const uchar* bottom = source.constScanLine(2 * y + 1);
        uchar* out = result.scanLine(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const int sum = top[8 * x + c] + top[8 * x + 4 + c] + bottom[8 * x + c] + bottom[8 * x + 4 + c];
                out[4 * x + c] = uchar((sum + 2) >> 2);
            }
        }
    }
    return result;
}

// Scales with area averaging: halves a large source down towards the target first, then lets
// Qt resample the rest on this thread.
QImage smoothlyScaled(const QImage& image, const QSize& target)
{
    QImage source = image;
    const auto large = [&] { return qint64(source.width()) * source.height() >= kSingleThreadedScaleArea; };
    const auto halvable = [&] { return source.width() / 2 >= target.width() && source.height() / 2 >= target.height(); };
    if (large() && halvable() && !isFourByteFormat(source.format())) {
        source = source.convertToFormat(
            source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    while (large() && halvable() && isFourByteFormat(source.format())) {
        source = halved(source);
        if (source.isNull()) {
            return {};
        }
    }
    if (source.size() == target) {
        return source;
    }
    return source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Keeps a display size that differs from the bitmap's pixel size across a redraw.
void carryDisplaySize(QImage& to, const QImage& from)
{
    const QSizeF display = imageDisplaySize(from);
    if (display != QSizeF(to.size())) {
        setImageDisplaySize(to, display);
    }
}

} // namespace

ScreenRedraw screenRedrawFor(const ImageBitmapInfo& info, bool removeAlpha)
{
    const bool alpha = alphaInfoHasAlpha(info.alphaInfo());
    const std::uint32_t deviceRGBAlpha =
        std::uint32_t(removeAlpha ? ImageAlphaInfo::NoneSkipLast : ImageAlphaInfo::PremultipliedLast);
    switch (info.colorModel) {
    case ImageColorModel::Unknown:
    case ImageColorModel::Indexed:
        return {true, ImageColorModel::RGB, 8, deviceRGBAlpha};
    case ImageColorModel::Monochrome:
        if (!alpha) {
            return {true, ImageColorModel::Monochrome, 8, std::uint32_t(ImageAlphaInfo::None)};
        }
        return {true, ImageColorModel::RGB, 8, deviceRGBAlpha};
    case ImageColorModel::RGB:
        if (alpha && info.bitmapInfo != std::uint32_t(ImageAlphaInfo::Last)) {
            if (info.bitsPerComponent == 8) {
                return {};
            }
            return {true, ImageColorModel::RGB, 8, info.bitmapInfo};
        }
        return {true, ImageColorModel::RGB, 8, std::uint32_t(ImageAlphaInfo::PremultipliedLast)};
    case ImageColorModel::CMYK:
    case ImageColorModel::Lab:
    case ImageColorModel::DeviceN:
    case ImageColorModel::Pattern:
        if (!removeAlpha || !alpha) {
            return {};
        }
        return {true, info.colorModel, info.bitsPerComponent, std::uint32_t(ImageAlphaInfo::NoneSkipLast)};
    }
    return {};
}

QImage imageSuitableForScreen(const QImage& image, bool removeAlpha)
{
    if (image.isNull()) {
        return {};
    }
    const ScreenRedraw plan = screenRedrawFor(imageBitmapInfo(image), removeAlpha);
    if (!plan.redraw) {
        return image;
    }
    const QImage::Format target = formatForRedraw(plan);
    const bool targetHasAlpha = alphaInfoHasAlpha(ImageAlphaInfo(plan.bitmapInfo & ImageBitmap::AlphaInfoMask));
    QImage redrawn;
    if (!hasAlpha(image) || targetHasAlpha) {
        // Without alpha to composite, or into a bitmap that keeps it, drawing onto the fresh
        // transparent bitmap gives exactly the converted pixels.
        redrawn = image.convertToFormat(target);
    } else {
        // A bitmap without alpha starts black; the picture is composited over it.
        redrawn = QImage(image.size(), target);
        if (!redrawn.isNull()) {
            redrawn.fill(Qt::black);
            QPainter painter(&redrawn);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(QPoint(0, 0), image);
        }
    }
    if (redrawn.isNull()) {
        return {};
    }
    carryDisplaySize(redrawn, image);
    return redrawn;
}

QImage imageSuitableForScreen(const QImage& image)
{
    return imageSuitableForScreen(image, false);
}

QSizeF coverSize(const QSizeF& displaySize, const QSizeF& bounds)
{
    if (!(displaySize.width() > 0.0) || !(displaySize.height() > 0.0)) {
        return {};
    }
    const double ratio = std::max(bounds.width() / displaySize.width(), bounds.height() / displaySize.height());
    return {displaySize.width() * ratio, displaySize.height() * ratio};
}

QImage resizedImageWithContentMode(const QImage& image, unsigned contentMode, const QSizeF& bounds,
    int interpolationQuality)
{
    Q_UNUSED(contentMode);
    const QSizeF newSize = coverSize(imageDisplaySize(image), bounds);
    if (newSize.isEmpty()) {
        return {};
    }
    return resizedImage(image, newSize, interpolationQuality);
}

QImage resizedImage(const QImage& image, const QSizeF& newSize, int interpolationQuality)
{
    return resizedImage(image, newSize, transformForOrientation(image, newSize), false, interpolationQuality);
}

QImage resizedImage(const QImage& image, const QSizeF& newSize, const QTransform& transform,
    bool drawTransposed, int interpolationQuality)
{
    Q_UNUSED(transform);
    Q_UNUSED(drawTransposed);
    Q_UNUSED(interpolationQuality);
    return imageWithSize(image, newSize);
}

QTransform transformForOrientation(const QImage& image, const QSizeF& newSize)
{
    Q_UNUSED(image);
    Q_UNUSED(newSize);
    return {};
}

QImage imageWithSize(const QImage& image, const QSizeF& newSize)
{
    const QSizeF old = imageDisplaySize(image);
    if (image.isNull() || !(old.width() > 0.0) || !(old.height() > 0.0)) {
        return {};
    }
    if (!(newSize.width() > 0.0) || !(newSize.height() > 0.0) || !std::isfinite(newSize.width())
        || !std::isfinite(newSize.height())) {
        return {};
    }
    const QSize canvas(qRound(newSize.width()), qRound(newSize.height()));
    if (canvas.isEmpty()) {
        return {};
    }

    // The drawing rectangle in points, in single precision as the layout has always computed it.
    QRectF draw(QPointF(0.0, 0.0), newSize);
    if (old != newSize) {
        const float width = float(newSize.width());
        const float height = float(newSize.height());
        const float fw = width / float(old.width());
        const float fh = height / float(old.height());
        if (fw > fh) {
            const float drawnHeight = float(old.height()) * fw;
            draw = QRectF(0.0, double((height - drawnHeight) * 0.5f), double(width), double(drawnHeight));
        } else {
            const float drawnWidth = float(old.width()) * fh;
            draw = QRectF(double((width - drawnWidth) * 0.5f), 0.0, double(drawnWidth), double(height));
        }
    }

    // Points to the canvas's whole pixels. The drawn picture covers the canvas, so drawing it
    // over the fresh transparent canvas is a copy of the scaled bitmap's middle part.
    const double sx = canvas.width() / newSize.width();
    const double sy = canvas.height() / newSize.height();
    const QSize scaledSize(std::max(1, qRound(draw.width() * sx)), std::max(1, qRound(draw.height() * sy)));
    const QPoint offset(qRound(draw.x() * sx), qRound(draw.y() * sy));
    QImage scaled = scaledSize == image.size() ? image : smoothlyScaled(image, scaledSize);
    if (scaled.isNull()) {
        return {};
    }
    QImage result = scaled.copy(QRect(-offset, canvas));
    if (result.isNull()) {
        return {};
    }
    setImageDisplaySize(result, newSize);
    return result;
}

QImage croppedImage(const QImage& image, const QRectF& rect)
{
    QImage part = cgImage(image).copy(rect.toAlignedRect());
    if (!part.isNull()) {
        setImageDisplaySize(part, rect.size());
    }
    return part;
}

QImage normalize(const QImage& image)
{
    return image;
}

} // namespace lumora
