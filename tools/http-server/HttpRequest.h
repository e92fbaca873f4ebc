#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrlQuery>

namespace lumora::http {

// One request as it arrived. The request line and the header block are kept byte for byte so
// that tests can check exactly what a client sent.
struct HttpRequest {
    using Header = QPair<QByteArray, QByteArray>;

    QByteArray requestLine; // without its line ending
    QByteArray method;
    QByteArray target;      // as sent: path and query
    QByteArray version;     // "HTTP/1.1"
    QByteArray rawHeaders;  // every header line with its line ending, without the blank line
    QList<Header> headers;  // in order of arrival; names as sent, values trimmed
    QByteArray body;
    bool secure = false;    // it came over TLS

    // The first value of a header, the name compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray& name) const
    {
        for (const Header& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
                return h.second;
            }
        }
        return {};
    }
    bool hasHeader(const QByteArray& name) const
    {
        for (const Header& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
        return false;
    }
    QByteArray path() const
    {
        const qsizetype cut = target.indexOf('?');
        return cut < 0 ? target : target.left(cut);
    }
    // The query as sent (still percent-encoded), without the '?'.
    QByteArray rawQuery() const
    {
        const qsizetype cut = target.indexOf('?');
        return cut < 0 ? QByteArray() : target.mid(cut + 1);
    }
    QUrlQuery query() const { return QUrlQuery(QString::fromLatin1(rawQuery())); }
};

} // namespace lumora::http
