/*
 * Compresses a reply body with zlib and labels it, but only when the request's Accept-Encoding
 * allows gzip. An empty body, a refusal or a failed compression leaves the response as it was, so
 * the header is added only once the body has been replaced.
 */
#include "local-services/GzipEncoding.h"

#include <zlib.h>

namespace lumora::services {

QByteArray GzipEncoding::compress(const QByteArray& data)
{
    z_stream stream{};
    // 15 window bits plus 16: a gzip wrapper instead of a zlib one.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // The whole input goes through a single deflate call, so the buffer has to hold the worst case
    // that deflateBound gives; any result but Z_STREAM_END means the stream is incomplete and is
    // dropped.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        return {};
    }
    out.truncate(written);
    return out;
}

bool GzipEncoding::accepts(const http::HttpRequest& request)
{
    for (const QByteArray& coding : request.header("Accept-Encoding").split(',')) {
        const QList<QByteArray> parts = coding.split(';');
        if (parts.first().trimmed().toLower() != "gzip") {
            continue;
        }
        double quality = 1.0;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts.at(i).trimmed();
            if (parameter.startsWith("q=")) {
                quality = parameter.mid(2).toDouble();
            }
        }
        return quality > 0.0;
    }
    return false;
}

void GzipEncoding::encodeFor(const http::HttpRequest& request, http::HttpResponse& response)
{
    if (!accepts(request) || response.body.isEmpty()) {
        return;
    }
    const QByteArray compressed = compress(response.body);
    if (compressed.isEmpty()) {
        return;
    }
    response.body = compressed;
    response.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")});
}

} // namespace lumora::services
