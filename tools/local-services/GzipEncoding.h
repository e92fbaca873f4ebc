#pragma once

#include "http-server/HttpRequest.h"
#include "http-server/HttpResponse.h"

#include <QByteArray>

namespace lumora::services {

// Replies go out gzipped to clients that accept it, as the real services do.
class GzipEncoding {
public:
    GzipEncoding() = delete;

    static QByteArray compress(const QByteArray& data);
    static bool accepts(const http::HttpRequest& request);
    // Gzips the body and names the encoding when the request accepts gzip.
    static void encodeFor(const http::HttpRequest& request, http::HttpResponse& response);
};

} // namespace lumora::services
