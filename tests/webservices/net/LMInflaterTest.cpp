/*
 * Checks that LMInflater unpacks gzip, zlib and raw deflate, both through the static one-shot call
 * and through feed followed by finish, and that it refuses broken or oversized input. The input is
 * packed on the spot from known text, so the output can be compared byte for byte.
 */
#include "support/LoopbackHttpPeer.h"
#include "webservices/net/LMInflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

using lumora::LMInflater;
using lumora::test::LoopbackHttpPeer;

namespace {

// windowBits 15: zlib wrapper; -15: raw deflate.
QByteArray deflateWith(const QByteArray& data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for the whole input, so one deflate call with Z_FINISH can
    // complete. total_out then tells how much of the buffer to keep.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Yields 153,890 bytes: 27 fixed characters in each of 5000 elements, plus 18,890 digits.
QByteArray sample()
{
    QByteArray text;
    for (int i = 0; i < 5000; ++i) {
        text += "<artist id=\"" + QByteArray::number(i) + "\">name</artist>";
    }
    return text;
}

} // namespace

TEST(LMInflater, InflatesEveryWrapperWholeAndPieceByPiece)
{
    const QByteArray text = sample();
    const struct {
        const char* name;
        QByteArray packed;
        QByteArray expected;
    } cases[] = {
        {"gzip", LoopbackHttpPeer::gzip(text), text},
        {"zlib", deflateWith(text, 15), text},
        {"raw deflate", deflateWith(text, -15), text},
        {"two gzip members", LoopbackHttpPeer::gzip("first ") + LoopbackHttpPeer::gzip("second"), "first second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LMInflater::inflate(c.packed), c.expected);

        LMInflater inflater;
        QByteArray out;
        // Single bytes put a break at every position, including inside headers and between the two
        // gzip members. feed must accept unfinished input and append to out.
        for (char byte : c.packed) {
            ASSERT_TRUE(inflater.feed(QByteArray(1, byte), out));
        }
        EXPECT_TRUE(inflater.finish());
        EXPECT_EQ(out, c.expected);
    }
}

TEST(LMInflater, RefusesCorruptCutShortAndOversizedStreams)
{
    const QByteArray packed = LoopbackHttpPeer::gzip(sample());
    QByteArray corrupt = packed;
    // XOR with a nonzero mask is sure to change the byte, whatever it held.
    corrupt[20] = static_cast<char>(corrupt[20] ^ 0x55);

    EXPECT_FALSE(LMInflater::inflate(packed.left(packed.size() / 2)).has_value());
    EXPECT_FALSE(LMInflater::inflate(corrupt).has_value());
    // These two bytes are the gzip signature alone: a stream that has begun but holds nothing.
    EXPECT_FALSE(LMInflater::inflate(QByteArray("\x1f\x8b", 2)).has_value());
    EXPECT_FALSE(LMInflater::inflate(QByteArray()).has_value());

    const qsizetype size = sample().size();
    EXPECT_TRUE(LMInflater::inflate(packed, size).has_value()) << "the limit itself is allowed";
    // One byte short of the full text. exceededLimit() tells this refusal apart from corrupt data,
    // and the output must stay within the limit even though feed failed.
    LMInflater limited(size - 1);
    QByteArray out;
    EXPECT_FALSE(limited.feed(packed, out));
    EXPECT_TRUE(limited.exceededLimit());
    EXPECT_LE(out.size(), size - 1);
}
