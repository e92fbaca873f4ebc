/*
 * Describes a QImage's bitmap in the program's own terms and keeps a display size with it.
 * imageBitmapInfo translates Qt's pixel format, with the two helpers supplying the byte order and
 * alpha bits that it packs into one word. The display size is written and read back as text under
 * one key, so the two functions must agree on its form. A picture without that text falls back to
 * the size Qt derives from its pixels.
 */
#include "foundation/images/LMImageConversion.h"

#include <QPixelFormat>
#include <QStringList>

namespace lumora {

namespace {

// The display size rides along in the image's text so that it survives copies and format
// conversions; files are always written from fresh bitmaps, so it never reaches a file.
const QString kDisplaySizeKey = QStringLiteral("LMDisplaySize");

// Formats read byte by byte have no byte order and give 0. A 32-bit format on a little-endian
// machine gives 2 << 12, or 0x2000.
std::uint32_t byteOrderBits(const QPixelFormat& format)
{
    const bool little = format.byteOrder() == QPixelFormat::LittleEndian
        || (format.byteOrder() == QPixelFormat::CurrentSystemEndian && Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    switch (format.typeInterpretation()) {
    case QPixelFormat::UnsignedInteger:
        return little ? ImageBitmap::ByteOrder32Little : ImageBitmap::ByteOrder32Big;
    case QPixelFormat::UnsignedShort:
        return little ? ImageBitmap::ByteOrder16Little : ImageBitmap::ByteOrder16Big;
    case QPixelFormat::FloatingPoint: {
        // The width of red tells 32-bit floats from the 16-bit ones.
        const std::uint32_t order = format.redSize() == 32
            ? (little ? ImageBitmap::ByteOrder32Little : ImageBitmap::ByteOrder32Big)
            : (little ? ImageBitmap::ByteOrder16Little : ImageBitmap::ByteOrder16Big);
        return order | ImageBitmap::FloatComponents;
    }
    case QPixelFormat::UnsignedByte:
        break;
    }
    return 0;
}

ImageAlphaInfo alphaInfoOf(const QPixelFormat& format)
{
    const bool first = format.alphaPosition() == QPixelFormat::AtBeginning;
    if (format.alphaSize() == 0) {
        return ImageAlphaInfo::None;
    }
    // Tested before premultiplication, so that padding bytes are never reported as alpha.
    if (format.alphaUsage() == QPixelFormat::IgnoresAlpha) {
        return first ? ImageAlphaInfo::NoneSkipFirst : ImageAlphaInfo::NoneSkipLast;
    }
    if (format.premultiplied() == QPixelFormat::Premultiplied) {
        return first ? ImageAlphaInfo::PremultipliedFirst : ImageAlphaInfo::PremultipliedLast;
    }
    return first ? ImageAlphaInfo::First : ImageAlphaInfo::Last;
}

} // namespace

QSizeF imageDisplaySize(const QImage& image)
{
    if (image.isNull()) {
        return {};
    }
    // A missing text splits into one part, not two, and so ends at the fallback below, as does
    // text that does not parse as two numbers.
    const QStringList parts = image.text(kDisplaySizeKey).split(QLatin1Char(' '));
    if (parts.size() == 2) {
        bool okWidth = false;
        bool okHeight = false;
        const double width = parts[0].toDouble(&okWidth);
        const double height = parts[1].toDouble(&okHeight);
        if (okWidth && okHeight) {
            return {width, height};
        }
    }
    return image.deviceIndependentSize();
}

void setImageDisplaySize(QImage& image, const QSizeF& size)
{
    if (image.isNull()) {
        return;
    }
    image.setText(kDisplaySizeKey,
        QString::number(size.width(), 'g', 17) + QLatin1Char(' ') + QString::number(size.height(), 'g', 17));
}

ImageBitmapInfo imageBitmapInfo(const QImage& image)
{
    ImageBitmapInfo info;
    // A null picture keeps the defaults: unknown model, no alpha, 0 bits.
    if (image.isNull()) {
        return info;
    }
    const QPixelFormat format = image.pixelFormat();
    switch (format.colorModel()) {
    case QPixelFormat::RGB:
    case QPixelFormat::BGR:
        info.colorModel = ImageColorModel::RGB;
        // Red stands for all channels: a 5-6-5 format reports 5.
        info.bitsPerComponent = int(format.redSize());
        // The parts never overlap: alpha values stay below 32, the float flag is bit 8 and the
        // byte order starts at bit 12. Premultiplied ARGB32 on a little-endian machine gives 2 |
        // 0x2000 = 0x2002.
        info.bitmapInfo = std::uint32_t(alphaInfoOf(format)) | byteOrderBits(format);
        break;
    case QPixelFormat::Grayscale:
        info.colorModel = ImageColorModel::Monochrome;
        info.bitsPerComponent = int(format.bitsPerPixel());
        info.bitmapInfo = std::uint32_t(ImageAlphaInfo::None) | byteOrderBits(format);
        break;
    case QPixelFormat::Indexed:
        // The colour table decides: an entry with alpha makes the whole picture one with alpha.
        info.colorModel = ImageColorModel::Indexed;
        // This is the width of an index, not of a colour in the table.
        info.bitsPerComponent = int(format.bitsPerPixel());
        info.bitmapInfo = std::uint32_t(image.hasAlphaChannel() ? ImageAlphaInfo::Last : ImageAlphaInfo::None);
        break;
    case QPixelFormat::CMYK:
        info.colorModel = ImageColorModel::CMYK;
        info.bitsPerComponent = int(format.cyanSize());
        info.bitmapInfo = std::uint32_t(alphaInfoOf(format)) | byteOrderBits(format);
        break;
    case QPixelFormat::Alpha:
        info.colorModel = ImageColorModel::Unknown;
        info.bitsPerComponent = int(format.alphaSize());
        // Distinct from the four alpha arrangements, so hasAlpha answers false for such a mask.
        info.bitmapInfo = std::uint32_t(ImageAlphaInfo::Only);
        break;
    case QPixelFormat::HSL:
    case QPixelFormat::HSV:
    case QPixelFormat::YUV:
        info.colorModel = ImageColorModel::Unknown;
        info.bitsPerComponent = 8;
        info.bitmapInfo = std::uint32_t(alphaInfoOf(format));
        break;
    }
    return info;
}

QImage cgImage(const QImage& image)
{
    return image;
}

} // namespace lumora
