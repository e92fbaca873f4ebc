/*
 * Checks that picture decoding refuses a picture by the size it declares, and that decoding a JPEG
 * at reduced scale leads to nearly the same prepared pictures as decoding it whole. The first test
 * needs headers with no usable pixels behind them, so the helpers write BMP and GIF bytes by hand.
 * The second registers sizes with a store before it decodes, since these set how far the picture
 * may shrink, then prepares both versions and compares them pixel by pixel.
 */
#include "webservices/imagestore/LMImageStoreFixtures.h"

#include "support/LogCapture.h"
#include "foundation/images/LMImageConversion.h"
#include "foundation/images/LMImageDecoding.h"
#include "webservices/imagestore/LMImageStore.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// A BMP whose header declares the size but whose pixels never come.
QByteArray bmpHeader(qint32 width, qint32 height)
{
    QByteArray data(54, '\0');
    data[0] = 'B';
    data[1] = 'M';
    // The length field says 66, the 54 header bytes plus the 12 appended at the end, so it matches
    // the data whatever width and height claim.
    qToLittleEndian<quint32>(54 + 3 * 4, data.data() + 2);
    qToLittleEndian<quint32>(54, data.data() + 10);
    qToLittleEndian<quint32>(40, data.data() + 14);
    qToLittleEndian<qint32>(width, data.data() + 18);
    qToLittleEndian<qint32>(height, data.data() + 22);
    qToLittleEndian<quint16>(1, data.data() + 26);
    qToLittleEndian<quint16>(24, data.data() + 28);
    return data + QByteArray(12, '\x7f');
}

// A GIF whose logical screen is declared but holds nothing.
QByteArray gifHeader(quint16 width, quint16 height)
{
    QByteArray data("GIF89a");
    // GIF stores the low byte first: 30000 is 0x7530 and goes out as 0x30, 0x75.
    data.append(char(width & 0xFF)).append(char(width >> 8)).append(char(height & 0xFF)).append(char(height >> 8));
    // The explicit length matters: read as a C string, these zero bytes would end at the first and
    // append nothing.
    data.append("\x00\x00\x00", 3);
    // One image of the whole screen, its pixel data cut short.
    data.append(',').append("\x00\x00\x00\x00", 4);
    data.append(char(width & 0xFF)).append(char(width >> 8)).append(char(height & 0xFF)).append(char(height >> 8));
    data.append("\x00\x02\x02\x4c\x01\x00;", 7);
    return data;
}

// Averages the absolute difference over three channels: one pixel off by 3, 0 and 3 gives 6 / 3 =
// 2. The loops run over the first picture's size, so the second must be at least as large.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            total += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return total / (3.0 * x.width() * x.height());
}

} // namespace

TEST(LMImageDecoding, DeclaredAreaIsCheckedBeforeDecodingAnyFormat)
{
    struct Case {
        const char* name;
        QByteArray data;
        const char* logLine;
    };
    // The limit is 1,000,000 pixels: the JPEG is a complete picture and is refused for its
    // 1,100,000 alone, while the 1000 x 1000 picture below is exactly at the limit and passes.
    const Case cases[] = {
        {"bmp", bmpHeader(16000, 16000), "Refusing a picture of 16000 x 16000 pixels"},
        {"gif", gifHeader(30000, 30000), "Refusing a picture of 30000 x 30000 pixels"},
        {"jpeg", encodedPicture(bandedPicture(1100, 1000), "jpg"), "Refusing a picture of 1100 x 1000 pixels"},
        {"bmp without a size", bmpHeader(0, 10), "Refusing a picture that declares no size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_TRUE(decodeImage(c.data, 1'000'000).isNull());
        EXPECT_EQ(log.count(QLatin1String(c.logLine)), 1) << log.lines().join('\n').toStdString();
    }
    // Within the limit the same path decodes.
    EXPECT_EQ(decodeImage(encodedPicture(bandedPicture(1000, 1000), "png"), 1'000'000).size(), QSize(1000, 1000));
    EXPECT_TRUE(decodeImage("<html>not a picture</html>", 0).isNull());
}

TEST(LMImageDecoding, ReducedDecodingGivesTheSamePreparedPictures)
{
    LMImageStore store;
    for (double side : {60.0, 70.0, 100.0, 150.0}) {
        store.addImageSize({side, side});
    }
    const QImage original = bandedPicture(1000, 800);
    const QByteArray jpeg = encodedPicture(original, "jpg", 90);

    const QImage reduced = store.decodeImage(jpeg, 0);
    const QImage full = QImage::fromData(jpeg, "jpg");
    // 150 x 150 covered needs 187.5 x 150: libjpeg's 2/8 gives 250 x 200.
    EXPECT_EQ(reduced.size(), QSize(250, 200));
    // Only 250 x 200 pixels remain, but the picture still reports its original size for display,
    // so both versions are prepared to the same shapes.
    EXPECT_EQ(imageDisplaySize(reduced), QSizeF(1000, 800));

    const auto fromReduced = store.prepareImage(reduced);
    const auto fromFull = store.prepareImage(full);
    ASSERT_TRUE(fromReduced && fromFull);
    ASSERT_EQ(fromReduced->size(), 4);
    for (qsizetype i = 0; i < fromReduced->size(); ++i) {
        const auto& [size, picture] = fromReduced->at(i);
        SCOPED_TRACE(size.width());
        EXPECT_EQ(picture.size(), fromFull->at(i).second.size());
        EXPECT_EQ(imageDisplaySize(picture), imageDisplaySize(fromFull->at(i).second));
        EXPECT_LT(meanDifference(picture, fromFull->at(i).second), 3.0);
    }

    // A PNG is decoded whole.
    EXPECT_EQ(store.decodeImage(encodedPicture(original, "png"), 0).size(), QSize(1000, 800));
}
