#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

namespace lumora {

// Inflates a gzip, zlib or raw deflate stream, piece by piece or all at once, refusing to grow
// past a limit (a small compressed reply can inflate to gigabytes).
class LMInflater {
public:
    // limit: the most bytes the inflated stream may hold; negative: no limit.
    explicit LMInflater(qsizetype limit = -1);
    ~LMInflater();
    LMInflater(const LMInflater&) = delete;
    LMInflater& operator=(const LMInflater&) = delete;

    // Appends what the input inflates to; false when the data is corrupt or over the limit.
    bool feed(const QByteArray& input, QByteArray& output);
    // True when the stream ended properly; false when it was cut short or failed.
    bool finish() const;
    bool exceededLimit() const { return exceeded_; }

    // The whole stream inflated, or nothing when it is corrupt, incomplete or over the limit.
    static std::optional<QByteArray> inflate(const QByteArray& data, qsizetype limit = -1);
    // True for the Content-Encoding values this inflater reads ("gzip", "x-gzip", "deflate").
    static bool handlesContentEncoding(const QByteArray& encoding);

private:
    struct Stream;

    bool start(bool raw);

    std::unique_ptr<Stream> stream_;
    qsizetype limit_;
    qsizetype produced_ = 0;
    QByteArray pending_; // input kept until the kind of stream is known
    bool started_ = false;
    bool ended_ = false;
    bool failed_ = false;
    bool exceeded_ = false;
};

} // namespace lumora
