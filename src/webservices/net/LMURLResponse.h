#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace lumora {

// The head of a reply as a connection received it.
struct LMURLResponse {
    using Header = QPair<QByteArray, QByteArray>;

    QUrl url;
    int statusCode = 0; // 0 when the reply carried no HTTP status
    QList<Header> headers;

    QByteArray valueForHTTPHeaderField(const QByteArray& field) const
    {
        for (const Header& header : headers) {
            if (header.first.compare(field, Qt::CaseInsensitive) == 0) {
                return header.second;
            }
        }
        return {};
    }
};

} // namespace lumora
