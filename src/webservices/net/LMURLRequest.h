#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace lumora {

// A prepared HTTP request: what a connection sends. Headers keep the order they were set in.
class LMURLRequest {
public:
    using Header = QPair<QByteArray, QByteArray>;

    LMURLRequest();
    explicit LMURLRequest(QUrl url);

    const QUrl& url() const { return url_; }
    void setURL(QUrl url) { url_ = std::move(url); }

    const QByteArray& httpMethod() const { return method_; }
    void setHTTPMethod(QByteArray method) { method_ = std::move(method); }

    const QByteArray& httpBody() const { return body_; }
    void setHTTPBody(QByteArray body) { body_ = std::move(body); }

    // Sets (or, with an empty value, removes) a header; names compare case-insensitively.
    void setValue(const QByteArray& value, const QByteArray& forHTTPHeaderField);
    QByteArray valueForHTTPHeaderField(const QByteArray& field) const;
    bool hasHTTPHeaderField(const QByteArray& field) const;
    const QList<Header>& allHTTPHeaderFields() const { return headers_; }

    // Seconds of silence in the exchange after which the connection gives up;
    // LUMORA_REQUEST_TIMEOUT_SECONDS unless set.
    double timeoutInterval() const { return timeout_; }
    void setTimeoutInterval(double seconds) { timeout_ = seconds; }

private:
    QUrl url_;
    QByteArray method_ = QByteArrayLiteral("GET");
    QByteArray body_;
    QList<Header> headers_;
    double timeout_;
};

} // namespace lumora
