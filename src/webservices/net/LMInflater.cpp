/*
 * Decompresses a stream with zlib, fed in pieces. feed() holds back input until two bytes tell the
 * format, calls start() for that format, then inflates through a fixed chunk into the caller's
 * array. The counters and flags carry over between calls, and a failure is final: every later
 * feed() returns false. Only finish() tells a complete stream from one cut short, so call it after
 * the last piece.
 */
#include "webservices/net/LMInflater.h"

#include <zlib.h>

namespace lumora {

struct LMInflater::Stream {
    z_stream z{};
    bool initialised = false;
    ~Stream()
    {
        if (initialised) {
            inflateEnd(&z);
        }
    }
};

LMInflater::LMInflater(qsizetype limit)
    : stream_(std::make_unique<Stream>())
    , limit_(limit)
{
}

// Defaulted here because unique_ptr needs the complete Stream type to delete it.
LMInflater::~LMInflater() = default;

bool LMInflater::start(bool raw)
{
    if (stream_->initialised) {
        inflateEnd(&stream_->z);
    }
    stream_->z = z_stream{};
    // 15 + 32: zlib or gzip, told apart by the header; -15: raw deflate without a header,
    // which some servers send for "deflate".
    stream_->initialised = inflateInit2(&stream_->z, raw ? -15 : 15 + 32) == Z_OK;
    return stream_->initialised;
}

bool LMInflater::feed(const QByteArray& input, QByteArray& output)
{
    if (failed_) {
        return false;
    }
    if (!started_) {
        // A zlib or gzip header needs two bytes to be recognised.
        pending_ += input;
        if (pending_.size() < 2) {
            return true;
        }
        const auto b0 = static_cast<unsigned char>(pending_[0]);
        const auto b1 = static_cast<unsigned char>(pending_[1]);
        const bool gzip = b0 == 0x1f && b1 == 0x8b;
        // A zlib header has 8 in the low four bits of its first byte and, read as one big-endian
        // number, divides by 31: 0x78 0x9C is 30876, or 31 * 996. Whatever is neither this nor
        // gzip is taken as raw deflate.
        const bool zlib = (b0 & 0x0f) == 8 && ((b0 << 8) | b1) % 31 == 0;
        started_ = true;
        if (!start(!gzip && !zlib)) {
            failed_ = true;
            return false;
        }
        // pending_ must be left empty, since finish() checks it; started_ is already set, so the
        // nested call goes straight to inflating.
        const QByteArray first = std::exchange(pending_, QByteArray());
        return feed(first, output);
    }

    z_stream& z = stream_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = static_cast<uInt>(input.size());
    char chunk[16384];
    while (z.avail_in > 0 || !ended_) {
        if (ended_) {
            // Another gzip member follows (concatenated streams are valid gzip).
            if (inflateReset(&z) != Z_OK) {
                failed_ = true;
                return false;
            }
            ended_ = false;
        }
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int result = ::inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = static_cast<qsizetype>(sizeof chunk - z.avail_out);
        // Z_BUF_ERROR only means that no progress was possible, so more input may still continue
        // the stream.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            failed_ = true;
            return false;
        }
        // Checked before appending, so the output never passes the limit: with 20000, a first full
        // chunk of 16384 is kept and a second, making 32768, is refused.
        if (limit_ >= 0 && produced_ + produced > limit_) {
            failed_ = true;
            exceeded_ = true;
            return false;
        }
        produced_ += produced;
        output.append(chunk, produced);
        if (result == Z_STREAM_END) {
            ended_ = true;
            if (z.avail_in == 0) {
                break;
            }
            continue;
        }
        if (produced == 0 && (z.avail_in == 0 || result == Z_BUF_ERROR)) {
            break;
        }
    }
    return true;
}

bool LMInflater::finish() const
{
    // Empty input never sets started_, and a truncated stream leaves ended_ false, so both count
    // as incomplete.
    return !failed_ && started_ && ended_ && pending_.isEmpty();
}

std::optional<QByteArray> LMInflater::inflate(const QByteArray& data, qsizetype limit)
{
    LMInflater inflater(limit);
    QByteArray out;
    if (!inflater.feed(data, out) || !inflater.finish()) {
        return std::nullopt;
    }
    return out;
}

bool LMInflater::handlesContentEncoding(const QByteArray& encoding)
{
    // The whole value must match, so a list such as "gzip, deflate" is not handled.
    const QByteArray e = encoding.trimmed().toLower();
    return e == "gzip" || e == "x-gzip" || e == "deflate";
}

} // namespace lumora
