#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace lumora::http {

// An answer to one request. The server adds Content-Length when the headers name neither it
// nor Transfer-Encoding, and "Connection: close" when the connection ends after this answer.
struct HttpResponse {
    using Header = QPair<QByteArray, QByteArray>;

    int status = 200;
    QByteArray reason; // empty: the standard phrase for the status
    QList<Header> headers;
    QByteArray body;

    HttpResponse() = default;
    HttpResponse(int statusCode, QByteArray content, const QByteArray& contentType = {})
        : status(statusCode)
        , body(std::move(content))
    {
        if (!contentType.isEmpty()) {
            headers.append({QByteArrayLiteral("Content-Type"), contentType});
        }
    }

    HttpResponse& withHeader(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }

    static QByteArray standardReason(int status);
};

} // namespace lumora::http
