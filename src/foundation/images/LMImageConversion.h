#pragma once

#include <QImage>
#include <QSizeF>

#include <cstdint>

namespace lumora {

// A picture is a QImage (never a QPixmap: pictures are prepared and drawn off the main thread
// too). Beside its bitmap a picture has a display size in points, which is the bitmap's pixel
// size unless an operation below gave it another one: a picture scaled to cover 70 x 70 from a
// 640 x 480 original is 93.33 x 70 points held in a 93 x 70 bitmap, and a picture decoded at a
// reduced size keeps the display size of the full picture.
QSizeF imageDisplaySize(const QImage& image);
void setImageDisplaySize(QImage& image, const QSizeF& size);

// Colour models and alpha arrangements of a bitmap; a QImage format maps onto one of each. The
// numbers are the program's own: they are only compared and packed into ImageBitmapInfo.
enum class ImageColorModel : int {
    Unknown = -1,
    Monochrome = 0,
    RGB = 1,
    CMYK = 2,
    Lab = 3,
    DeviceN = 4,
    Indexed = 5,
    Pattern = 6,
};

enum class ImageAlphaInfo : std::uint32_t {
    None = 0,
    PremultipliedLast = 1,
    PremultipliedFirst = 2,
    Last = 3,
    First = 4,
    NoneSkipLast = 5,
    NoneSkipFirst = 6,
    Only = 7,
};

// Bitmap information: the alpha arrangement in the low five bits, the float flag and the byte
// order in the bits above.
namespace ImageBitmap {
inline constexpr std::uint32_t AlphaInfoMask = 0x1F;
inline constexpr std::uint32_t FloatComponents = 1u << 8;
inline constexpr std::uint32_t ByteOrder16Little = 1u << 12;
inline constexpr std::uint32_t ByteOrder32Little = 2u << 12;
inline constexpr std::uint32_t ByteOrder16Big = 3u << 12;
inline constexpr std::uint32_t ByteOrder32Big = 4u << 12;
} // namespace ImageBitmap

struct ImageBitmapInfo {
    ImageColorModel colorModel = ImageColorModel::Unknown;
    std::uint32_t bitmapInfo = 0;
    int bitsPerComponent = 0;

    ImageAlphaInfo alphaInfo() const { return ImageAlphaInfo(bitmapInfo & ImageBitmap::AlphaInfoMask); }
};

// How the bitmap of a picture is laid out, in the terms above.
ImageBitmapInfo imageBitmapInfo(const QImage& image);

// The bitmap image of a picture: a new value the caller owns (QImage shares its pixels until
// either side writes). Its pixel size is the bitmap's, whatever the display size.
QImage cgImage(const QImage& image);

} // namespace lumora
