/*
 * Feeds hand-built PNG and JPEG prefixes, and pictures written by Qt's own encoders, to the size
 * query and compares the sizes it returns. The byte builders produce just enough of each format to
 * reach width and height, so that a case can cut the data at an exact byte. The table test also
 * captures the log: JPEG data that merely ends too early yields (-1, -1) silently, while an
 * unexpected marker or an unrecognised format yields the same size with one log line. The encoder
 * test queries the same data from memory and through a file.
 */
#include "foundation/images/LMImageSizeQuery.h"

#include "support/LogCapture.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (int value : values) {
        // The cast keeps the low eight bits, so 0x89 is stored as that byte even where char is
        // signed.
        data.append(char(value));
    }
    return data;
}

// Signature, chunk length 13, the IHDR tag and two big-endian numbers make 24 bytes that end right
// after the height, so one byte less is already too short.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray data = bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52});
    for (quint32 value : {width, height}) {
        // The int casts are needed because a braced int list rejects narrowing from quint32. A
        // width of 800 (0x320) becomes 00 00 03 20.
        data.append(bytes({int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)}));
    }
    return data;
}

// SOI, an APP0 segment of length 16, then a frame header of the given marker.
QByteArray jpegWithFrame(int sofMarker, int width, int height)
{
    QByteArray data = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10});
    // The segment length of 16 counts its own two bytes, which leaves 14 bytes of filler before
    // the next marker.
    data.append(QByteArray(14, 'J'));
    // Height precedes width: 640 x 480 is written as 01 E0 02 80. The component count after it is
    // the last byte, so dropping two bytes cuts the width in half.
    data.append(bytes({0xFF, sofMarker, 0x00, 0x11, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x03}));
    return data;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(writer.write(image));
    return data;
}

struct SizeCase {
    const char* name;
    QByteArray data;
    QSizeF expected;
    const char* logLine; // nullptr: nothing logged
};

} // namespace

TEST(LMImageSizeQuery, HeadersAndPrefixes)
{
    const QByteArray jpeg = jpegWithFrame(0xC0, 640, 480);
    const QSizeF none(-1, -1);
    const std::vector<SizeCase> cases = {
        {"png prefix of 24 bytes", pngHeader(800, 600), {800, 600}, nullptr},
        {"png prefix of 23 bytes", pngHeader(800, 600).left(23), none,
            "imageSizeFromData: data is neither in PNG nor in JPG format."},
        {"png sizes are signed", pngHeader(0xFFFFFFFF, 2), {-1, 2}, nullptr},
        {"jpeg after an APP0 segment", jpeg, {640, 480}, nullptr},
        {"jpeg cut before the width's second byte", jpeg.left(jpeg.size() - 2), none, nullptr},
        {"jpeg ending after a segment marker", jpeg.left(4), none, nullptr},
        {"jpeg ending after a marker byte", bytes({0xFF, 0xD8, 0xFF}), none, nullptr},
        {"progressive jpeg", jpegWithFrame(0xC2, 1024, 768), {1024, 768}, nullptr},
        {"scan before any frame", bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x00, 0x00}), none,
            "imageSizeFromData: JPEG SOS marker found without any SOF marker, exiting"},
        {"end before any frame", bytes({0xFF, 0xD8, 0xFF, 0xD9, 0x00, 0x00}), none,
            "imageSizeFromData: JPEG EOI marker found without any SOF marker, exiting"},
        {"second start of image", bytes({0xFF, 0xD8, 0xFF, 0xD8, 0x00, 0x00}), none,
            "imageSizeFromData: JPEG SOI marker found twice, exiting"},
        {"no marker after the start", bytes({0xFF, 0xD8, 0x12, 0x00}), none,
            "imageSizeFromData: expected JPEG marker, found 18"},
        // Fill bytes are read as a marker with a length field of their own (0xFFC0 here),
        // which jumps past the end.
        {"fill bytes are not skipped", bytes({0xFF, 0xD8, 0xFF, 0xFF, 0xC0, 0x00, 0x11, 0x08}), none, nullptr},
        {"neither format", QByteArray("GIF89a and then some more bytes"), none,
            "imageSizeFromData: data is neither in PNG nor in JPG format."},
        {"empty", QByteArray(), none, "imageSizeFromData: data is neither in PNG nor in JPG format."},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructed anew for each case, so that lines logged by one case are not counted against
        // the next.
        test::LogCapture log;
        EXPECT_EQ(imageSizeFromData(c.data), c.expected);
        if (c.logLine) {
            EXPECT_EQ(log.lines(), QStringList{QString::fromLatin1(c.logLine)});
        } else {
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST(LMImageSizeQuery, ReadsWhatRealEncodersWrite)
{
    QImage image(321, 123, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setText(QStringLiteral("Comment"), QStringLiteral("a comment segment before the frame header"));
    for (const char* format : {"png", "jpg"}) {
        SCOPED_TRACE(format);
        const QByteArray data = encoded(image, format);
        EXPECT_EQ(imageSizeFromData(data), QSizeF(321, 123));
        QTemporaryDir dir;
        // The name has no extension, so the format has to be recognised from the content.
        const QString path = dir.filePath(QStringLiteral("picture"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        // Closing flushes the buffered bytes; before that the query could read an incomplete file.
        file.close();
        EXPECT_EQ(imageSizeFromContentsOfFile(path), QSizeF(321, 123));
    }
    EXPECT_EQ(imageSizeFromContentsOfFile(QStringLiteral("/nonexistent/picture.jpg")), QSizeF(-1, -1));
}
