/*
 * Decodes picture data in stages, from cheap to costly: the header's declared size is checked
 * against the limits, the allocation cap is set, a reduced JPEG size may be chosen, and only then
 * are pixels read. Each refusal or failure returns a null image; those over a limit are logged
 * too.
 */
#include "foundation/images/LMImageDecoding.h"

#include "platform/Log.h"
#include "foundation/images/LMImageConversion.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace lumora {

namespace {

// Qt's own cap, kept when no area limit is set.
constexpr int kDefaultAllocationLimitMB = 256;
// The widest bitmaps a decoder makes hold 8 bytes a pixel.
constexpr std::uint64_t kMaxBytesPerPixel = 8;

} // namespace

QImage decodeImage(const QByteArray& data, std::uint64_t maxAreaInPixels,
    const std::function<QSize(const QSize&)>& reducedSizeFor, double maxAspectRatio)
{
    if (data.isEmpty()) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead()) {
        return {};
    }
    const QSize declared = reader.size();
    const bool hasSize = declared.width() > 0 && declared.height() > 0;
    // Widened before multiplying, as two large int sides would overflow 32 bits.
    const std::uint64_t area = hasSize ? std::uint64_t(declared.width()) * std::uint64_t(declared.height()) : 0;
    if (maxAspectRatio > 0.0 && hasSize) {
        const double longSide = std::max(declared.width(), declared.height());
        const double shortSide = std::min(declared.width(), declared.height());
        // With a limit of 50, 1000 x 10 is refused (1000 > 500), while 500 x 10 passes.
        if (longSide > shortSide * maxAspectRatio) {
            LMLog(QStringLiteral("Refusing a picture of %1 x %2 pixels: one side is more than %3 times the other")
                      .arg(declared.width())
                      .arg(declared.height())
                      .arg(maxAspectRatio));
            return {};
        }
    }
    if (maxAreaInPixels > 0) {
        if (!hasSize) {
            LMLog(QStringLiteral("Refusing a picture that declares no size"));
            return {};
        }
        if (area > maxAreaInPixels) {
            LMLog(QStringLiteral("Refusing a picture of %1 x %2 pixels: larger than %3 pixels")
                      .arg(declared.width())
                      .arg(declared.height())
                      .arg(maxAreaInPixels));
            return {};
        }
        // Rounded down to whole megabytes, then one added so the cap never falls short: 4,000,000
        // pixels are 32,000,000 bytes, 30 whole megabytes, so 31.
        const std::uint64_t megabytes = (maxAreaInPixels * kMaxBytesPerPixel >> 20) + 1;
        reader.setAllocationLimit(int(std::min<std::uint64_t>(megabytes, kDefaultAllocationLimitMB)));
    } else {
        // The limit is static in Qt and outlives the reader, so a smaller one from an earlier call
        // would otherwise still apply.
        reader.setAllocationLimit(kDefaultAllocationLimitMB);
    }

    bool reduced = false;
    if (hasSize && reducedSizeFor && reader.format() == "jpeg") {
        const QSize target = reducedSizeFor(declared);
        if (target.width() > 0 && target.height() > 0) {
            // Qt's reader has libjpeg scale by 1/2, 1/4 or 1/8 only, and resamples its output
            // itself when asked for any other size; ask for exactly what the largest
            // sufficient reduction gives, so that no second resampling follows in the reader.
            for (int denominator : {8, 4, 2}) {
                // Rounds up, so 101 pixels at 1/8 become 13. For 640 x 480 and a target of 93 x
                // 70, 1/8 gives 80 x 60, too small, and 1/4 gives 160 x 120, which is taken. If
                // even 1/2 is too small, the picture is decoded whole.
                const QSize scaled((declared.width() + denominator - 1) / denominator,
                    (declared.height() + denominator - 1) / denominator);
                if (scaled.width() >= target.width() && scaled.height() >= target.height()) {
                    reader.setScaledSize(scaled);
                    reduced = true;
                    break;
                }
            }
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    if (reduced) {
        // The bitmap now has fewer pixels than declared, and without this its display size would
        // shrink with it.
        setImageDisplaySize(image, QSizeF(declared));
    }
    return image;
}

} // namespace lumora
