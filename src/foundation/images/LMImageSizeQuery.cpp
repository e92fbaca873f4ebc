/*
 * Finds a picture's pixel size from its leading bytes, without decoding any pixels. Data that
 * opens with the fixed PNG header gives its size from two fixed offsets; data that opens with the
 * JPEG start marker is walked segment by segment until a frame header turns up. The file variant
 * reads everything and hands it to the same check. Foreign data, data cut short and a file that
 * cannot be opened all end in the same (-1, -1) size.
 */
#include "foundation/images/LMImageSizeQuery.h"

#include "platform/Log.h"

#include <QFile>

#include <array>

namespace lumora {

namespace {

const QSizeF kNoSize(-1.0, -1.0);

constexpr std::array<unsigned char, 16> kPngHeader = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52};

unsigned byteAt(QByteArrayView data, qsizetype index)
{
    return static_cast<unsigned char>(data[index]);
}

qint32 bigEndian32(QByteArrayView data, qsizetype at)
{
    const quint32 value = (quint32(byteAt(data, at)) << 24) | (quint32(byteAt(data, at + 1)) << 16)
        | (quint32(byteAt(data, at + 2)) << 8) | quint32(byteAt(data, at + 3));
    return qint32(value);
}

unsigned bigEndian16(QByteArrayView data, qsizetype at)
{
    return (byteAt(data, at) << 8) | byteAt(data, at + 1);
}

// 0xC4, 0xC8 and 0xCC fall inside the range but start no frame (0xC4 holds Huffman tables), so
// their bytes must not be read as a size.
bool isStartOfFrame(unsigned marker)
{
    switch (marker) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3:
    case 0xC5: case 0xC6: case 0xC7:
    case 0xC9: case 0xCA: case 0xCB:
    case 0xCD: case 0xCE: case 0xCF:
        return true;
    default:
        return false;
    }
}

QSizeF jpegSize(QByteArrayView data)
{
    // p stays below end: the caller guarantees three bytes, and a jump to end returns before the
    // next read.
    const qsizetype end = data.size();
    qsizetype p = 2;
    for (;;) {
        if (byteAt(data, p) != 0xFF) {
            LMLog(QStringLiteral("imageSizeFromData: expected JPEG marker, found %1").arg(byteAt(data, p)));
            return kNoSize;
        }
        if (p + 1 >= end) {
            return kNoSize;
        }
        const unsigned marker = byteAt(data, p + 1);
        if (isStartOfFrame(marker)) {
            // Two marker bytes, two length bytes and one precision byte come before height and
            // width, so p + 8 is the last byte needed.
            if (p + 8 >= end) {
                return kNoSize;
            }
            const unsigned height = bigEndian16(data, p + 5);
            const unsigned width = bigEndian16(data, p + 7);
            return {double(width), double(height)};
        }
        switch (marker) {
        case 0xD8:
            LMLog(QStringLiteral("imageSizeFromData: JPEG SOI marker found twice, exiting"));
            return kNoSize;
        case 0xD9:
            LMLog(QStringLiteral("imageSizeFromData: JPEG EOI marker found without any SOF marker, exiting"));
            return kNoSize;
        case 0xDA:
            LMLog(QStringLiteral("imageSizeFromData: JPEG SOS marker found without any SOF marker, exiting"));
            return kNoSize;
        default:
            break;
        }
        // The segment length counts its own two bytes; fill bytes are not skipped.
        qsizetype next = p + 2;
        if (p + 2 < end - 2) {
            // With p = 2 and length bytes 00 10, next is 2 + 2 + 16 = 20. Even a length of 0 moves
            // p on by two, so the loop ends.
            next = std::min(end, p + 2 + qsizetype(bigEndian16(data, p + 2)));
        }
        if (next >= end) {
            return kNoSize;
        }
        p = next;
    }
}

} // namespace

QSizeF imageSizeFromData(QByteArrayView data)
{
    // The width ends at byte 19 and the height at byte 23, hence the 24 bytes.
    if (data.size() >= 24
        && std::equal(kPngHeader.begin(), kPngHeader.end(), reinterpret_cast<const unsigned char*>(data.data()))) {
        return {double(bigEndian32(data, 16)), double(bigEndian32(data, 20))};
    }
    if (data.size() >= 3 && byteAt(data, 0) == 0xFF && byteAt(data, 1) == 0xD8) {
        return jpegSize(data);
    }
    LMLog(QStringLiteral("imageSizeFromData: data is neither in PNG nor in JPG format."));
    return kNoSize;
}

QSizeF imageSizeFromContentsOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return kNoSize;
    }
    return imageSizeFromData(file.readAll());
}

} // namespace lumora
