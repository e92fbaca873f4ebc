/*
 * Checks the picture functions for resizing, preparing for the screen, alpha and borders on small
 * bitmaps made in code, so no picture files are needed. Coloured bands show which part of a
 * picture survives a crop, and a JPEG written and read back in memory gives a picture in the
 * decoder's own format. Table tests name the running case in a trace, so a failure tells which row
 * broke. Pixel size and display size are checked separately, because a picture can carry a display
 * size that differs from its bitmap.
 */
#include "foundation/images/LMImageAlpha.h"
#include "foundation/images/LMImageConversion.h"
#include "foundation/images/LMImageResize.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Three vertical bands: red on the left, blue in the middle, green on the right.
QImage bands(int width, int height, int sideBand)
{
    // A new QImage has undefined pixels, so the blue fill covers the whole area first and the side
    // bands are painted over it. Blue stays visible only while sideBand is less than half the
    // width.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height, Qt::blue);
    painter.fillRect(0, 0, sideBand, height, Qt::red);
    painter.fillRect(width - sideBand, 0, sideBand, height, Qt::green);
    return image;
}

// JPEG is lossy, so tests compare against the picture returned here, not against the one passed
// in.
QImage decodedJpeg(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpg").write(image);
    return QImage::fromData(data, "jpg");
}

} // namespace

TEST(LMImageResize, CoverResizeKeepsAspectAndCoversTheBounds)
{
    struct Case {
        QSize picture;
        QSizeF bounds;
        QSizeF display;
        QSize bitmap;
    };
    // The larger of the two ratios sets the scale. For 300 x 200 onto 100 x 100 they are 1/3 and
    // 1/2, so 1/2 gives 150 x 100. 640 x 480 onto 70 x 70 gives 93.33 x 70: the display size keeps
    // the fraction while the bitmap has 93 whole pixels. The last row shows that small pictures
    // are enlarged too.
    const Case cases[] = {
        {{300, 200}, {100, 100}, {150, 100}, {150, 100}},
        {{300, 200}, {150, 150}, {225, 150}, {225, 150}},
        {{640, 480}, {70, 70}, {640.0 * 70 / 480, 70}, {93, 70}},
        {{480, 640}, {100, 100}, {100, 640.0 * 100 / 480}, {100, 133}},
        {{50, 50}, {100, 100}, {100, 100}, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " to "
                                        << c.bounds.width() << "x" << c.bounds.height());
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const QImage resized = resizedImageWithContentMode(picture, 2, c.bounds, 3);
        // Stops the test here on a null picture, as the size checks below would only repeat the
        // failure.
        ASSERT_FALSE(resized.isNull());
        // The expected sizes include fractions such as 640 * 70 / 480 that a double cannot hold
        // exactly, hence a tolerance instead of equality.
        EXPECT_NEAR(imageDisplaySize(resized).width(), c.display.width(), 1e-9);
        EXPECT_NEAR(imageDisplaySize(resized).height(), c.display.height(), 1e-9);
        EXPECT_EQ(resized.size(), c.bitmap);
    }
}

TEST(LMImageResize, PicturesWithoutSizeGiveNoPicture)
{
    const QImage empty;
    QImage flat(10, 10, QImage::Format_RGB32);
    // This picture has 10 x 10 pixels but a display width of 0, so the null results show that the
    // display size counts, not just the bitmap.
    setImageDisplaySize(flat, QSizeF(0, 10));
    // A sound picture, so that the null results for it below can come only from the zero, negative
    // or infinite target width.
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::white);
    EXPECT_TRUE(resizedImageWithContentMode(empty, 0, {70, 70}, 0).isNull());
    EXPECT_TRUE(resizedImageWithContentMode(flat, 0, {70, 70}, 0).isNull());
    EXPECT_TRUE(imageWithSize(flat, {70, 70}).isNull());
    EXPECT_TRUE(imageWithSize(picture, {0, 70}).isNull());
    EXPECT_TRUE(imageWithSize(picture, {-5, 70}).isNull());
    EXPECT_TRUE(imageWithSize(picture, {qInf(), 70}).isNull());
}

TEST(LMImageResize, ImageWithSizeCutsTheOverflowEquallyFromBothSides)
{
    // 300 x 200 onto 100 x 100 is drawn 150 x 100 at (-25, 0): the 60-pixel side bands
    // become 30 pixels, of which 5 remain on each side.
    const QImage result = imageWithSize(bands(300, 200, 60), QSizeF(100, 100));
    ASSERT_EQ(result.size(), QSize(100, 100));
    EXPECT_EQ(imageDisplaySize(result), QSizeF(100, 100));
    // Top, middle and last row, since the bands must fill the full height. Red should cover x 0 to
    // 4 and green 95 to 99, so 2 and 97 lie well inside them.
    for (int y : {0, 50, 99}) {
        EXPECT_EQ(QColor(result.pixel(2, y)), QColor(Qt::red));
        EXPECT_EQ(QColor(result.pixel(50, y)), QColor(Qt::blue));
        EXPECT_EQ(QColor(result.pixel(97, y)), QColor(Qt::green));
    }
    // Just past the narrow bands, with a few pixels left for smoothing at the edges. Squeezing the
    // picture without a crop would make each band 20 pixels wide and put red at 8 and green at 91.
    EXPECT_EQ(QColor(result.pixel(8, 50)), QColor(Qt::blue));
    EXPECT_EQ(QColor(result.pixel(91, 50)), QColor(Qt::blue));

    // The same size draws the picture as it is.
    const QImage same = imageWithSize(bands(30, 20, 5), QSizeF(30, 20));
    EXPECT_EQ(same.size(), QSize(30, 20));
    EXPECT_EQ(QColor(same.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(same.pixel(29, 19)), QColor(Qt::green));
}

TEST(LMImageResize, ScreenRedrawTable)
{
    using M = ImageColorModel;
    using A = ImageAlphaInfo;
    const std::uint32_t order = ImageBitmap::ByteOrder32Little;
    struct Case {
        const char* name;
        ImageBitmapInfo info;
        bool removeAlpha;
        ScreenRedraw expected;
    };
    const auto keep = ScreenRedraw{};
    // Builds an expected plan that redraws. The alpha kind and any byte order bits share one word,
    // as they do in the source's bitmap info.
    const auto redraw = [](M model, int bpc, A alpha, std::uint32_t extra = 0) {
        return ScreenRedraw{true, model, bpc, std::uint32_t(alpha) | extra};
    };
    // Each row gives the colour model, bitmap info and bits per component, then the remove-alpha
    // flag. Unknown and indexed pictures go to 8-bit RGB, and the flag decides whether alpha
    // stays. Grey stays grey only without alpha, and drops from 16 to 8 bits. The RGB rows all
    // pass true, yet none loses its alpha. The 16-bit RGB row keeps its alpha kind and byte order,
    // while the DeviceN row keeps its 16 bits and loses its alpha.
    const Case cases[] = {
        {"unknown, remove alpha", {M::Unknown, 0, 8}, true, redraw(M::RGB, 8, A::NoneSkipLast)},
        {"indexed, keep alpha", {M::Indexed, std::uint32_t(A::Last), 8}, false, redraw(M::RGB, 8, A::PremultipliedLast)},
        {"grey without alpha", {M::Monochrome, 0, 16}, true, redraw(M::Monochrome, 8, A::None)},
        {"grey with alpha", {M::Monochrome, std::uint32_t(A::PremultipliedLast), 8}, false,
            redraw(M::RGB, 8, A::PremultipliedLast)},
        {"rgb premultiplied 8 bits", {M::RGB, std::uint32_t(A::PremultipliedFirst) | order, 8}, true, keep},
        {"rgb alpha 16 bits", {M::RGB, std::uint32_t(A::Last) | ImageBitmap::ByteOrder16Little, 16}, true,
            redraw(M::RGB, 8, A::Last, ImageBitmap::ByteOrder16Little)},
        {"rgb non-premultiplied last", {M::RGB, std::uint32_t(A::Last), 8}, true, redraw(M::RGB, 8, A::PremultipliedLast)},
        {"rgb without alpha ignores the flag", {M::RGB, std::uint32_t(A::NoneSkipFirst) | order, 8}, true,
            redraw(M::RGB, 8, A::PremultipliedLast)},
        {"cmyk without alpha", {M::CMYK, 0, 8}, true, keep},
        {"lab with alpha, keep alpha", {M::Lab, std::uint32_t(A::Last), 8}, false, keep},
        {"devicen with alpha, remove alpha", {M::DeviceN, std::uint32_t(A::First), 16}, true,
            redraw(M::DeviceN, 16, A::NoneSkipLast)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenRedraw plan = screenRedrawFor(c.info, c.removeAlpha);
        EXPECT_EQ(plan.redraw, c.expected.redraw);
        // Where no redraw is expected, the other fields of the plan are left unchecked.
        if (c.expected.redraw) {
            EXPECT_EQ(plan.colorModel, c.expected.colorModel);
            EXPECT_EQ(plan.bitsPerComponent, c.expected.bitsPerComponent);
            EXPECT_EQ(plan.bitmapInfo, c.expected.bitmapInfo);
        }
    }
}

TEST(LMImageResize, ScreenFormOfRealBitmaps)
{
    // Premultiplied 8-bit RGB comes back as it is.
    QImage premultiplied(8, 8, QImage::Format_ARGB32_Premultiplied);
    premultiplied.fill(QColor(10, 20, 30, 128));
    // Equal cache keys mean shared image data, so a redraw that produced identical pixels would
    // still fail here.
    EXPECT_EQ(imageSuitableForScreen(premultiplied, true).cacheKey(), premultiplied.cacheKey());

    // A JPEG has no alpha: premultiplied-last whatever the flag, pixels unchanged.
    const QImage jpeg = decodedJpeg(bands(40, 30, 10));
    for (bool removeAlpha : {true, false}) {
        const QImage screen = imageSuitableForScreen(jpeg, removeAlpha);
        EXPECT_EQ(screen.format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(screen.pixel(20, 15), jpeg.pixel(20, 15));
    }

    // An indexed picture goes to device RGB; without alpha it is composited over black.
    QImage indexed(4, 4, QImage::Format_Indexed8);
    // Entry 0 is half-transparent red and entry 1 opaque green; the fill and setPixel() below
    // write these indexes, not colours.
    indexed.setColorTable({qRgba(255, 0, 0, 128), qRgba(0, 255, 0, 255)});
    indexed.fill(0);
    indexed.setPixel(1, 1, 1);
    const QImage opaque = imageSuitableForScreen(indexed, true);
    EXPECT_EQ(opaque.format(), QImage::Format_RGBX8888);
    // Red 255 at alpha 128 over black gives 255 * 128 / 255 = 128, with 1 allowed for rounding.
    // The opaque green pixel must come through exactly.
    EXPECT_NEAR(qRed(opaque.pixel(0, 0)), 128, 1);
    EXPECT_EQ(qAlpha(opaque.pixel(0, 0)), 255);
    EXPECT_EQ(opaque.pixel(1, 1), qRgb(0, 255, 0));
    const QImage translucent = imageSuitableForScreen(indexed, false);
    EXPECT_EQ(translucent.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_NEAR(qAlpha(translucent.pixel(0, 0)), 128, 1);

    // Grey stays grey at 8 bits; a display size of its own survives the redraw.
    QImage grey(6, 6, QImage::Format_Grayscale16);
    grey.fill(Qt::gray);
    // Twice the bitmap's 6 x 6, so a redraw that fell back to the pixel size would be noticed.
    setImageDisplaySize(grey, QSizeF(12, 12));
    const QImage grey8 = imageSuitableForScreen(grey, true);
    EXPECT_EQ(grey8.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(imageDisplaySize(grey8), QSizeF(12, 12));

    EXPECT_TRUE(imageSuitableForScreen(QImage(), true).isNull());
}

TEST(LMImageAlpha, AlphaOfBitmapFormats)
{
    struct Case {
        QImage::Format format;
        bool alpha;
    };
    // Alpha8 is expected to count as having no alpha, although its pixels hold nothing else.
    const Case cases[] = {
        {QImage::Format_ARGB32, true},
        {QImage::Format_ARGB32_Premultiplied, true},
        {QImage::Format_RGBA8888, true},
        {QImage::Format_RGBA64_Premultiplied, true},
        {QImage::Format_RGB32, false},
        {QImage::Format_RGBX8888, false},
        {QImage::Format_RGB888, false},
        {QImage::Format_Grayscale8, false},
        {QImage::Format_Alpha8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        // The bitmap is left unfilled because the answer depends on the format alone.
        EXPECT_EQ(hasAlpha(QImage(2, 2, c.format)), c.alpha);
    }
    QImage indexed(2, 2, QImage::Format_Indexed8);
    // For an indexed picture the colour table decides: qRgb() makes an opaque entry, and replacing
    // it with one of alpha 4 turns the answer round without touching a pixel.
    indexed.setColorTable({qRgb(1, 2, 3)});
    EXPECT_FALSE(hasAlpha(indexed));
    EXPECT_TRUE(isIndexed(indexed));
    indexed.setColorTable({qRgba(1, 2, 3, 4)});
    EXPECT_TRUE(hasAlpha(indexed));
    EXPECT_TRUE(isGrayscale(QImage(2, 2, QImage::Format_Grayscale8)));
    EXPECT_FALSE(isGrayscale(QImage(2, 2, QImage::Format_RGB32)));
}

TEST(LMImageAlpha, TransparentBorder)
{
    // A border of 1 in 5 x 4 leaves white at x 1 to 3 and y 1 to 2. The checks take two opposite
    // corners of that area and the first black pixels to its right and below it.
    const QImage mask = newBorderMask(1, QSize(5, 4));
    ASSERT_EQ(mask.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(mask.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(mask.pixel(1, 1)), 255);
    EXPECT_EQ(qGray(mask.pixel(3, 2)), 255);
    EXPECT_EQ(qGray(mask.pixel(4, 2)), 0);
    EXPECT_EQ(qGray(mask.pixel(2, 3)), 0);

    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The border is added on every side: 4 + 2 * 2 = 8 wide and 3 + 2 * 2 = 7 high. The display
    // size stays at the picture's 4 x 3.
    const QImage bordered = transparentBorderImage(picture, 2);
    EXPECT_EQ(bordered.size(), QSize(8, 7));
    EXPECT_EQ(imageDisplaySize(bordered), QSizeF(4, 3));
    // The picture now covers x 2 to 5 and y 2 to 4. Its opposite corners must be opaque red, while
    // the pixels just before and just after it are fully transparent.
    EXPECT_EQ(qAlpha(bordered.pixel(1, 1)), 0);
    EXPECT_EQ(bordered.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(bordered.pixel(5, 4), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(bordered.pixel(6, 4)), 0);
}
