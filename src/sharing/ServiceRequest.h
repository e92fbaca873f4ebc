#pragma once

#include "webservices/net/LMError.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <functional>

class QTimer;

namespace lumora {

// One exchange of the sharing clients with their services, over https only: a fixed time-out,
// no cookies sent or kept, nothing taken from or put in a cache, redirects not followed, the
// reply's body bounded by LUMORA_REPLY_LIMIT_BYTES. Every HTTP status is a reply (the caller
// judges it); a failure is a connection that did not bring one. Exactly one of the two
// callbacks runs, later, from the event loop, unless the request is cancelled or destroyed.
class ServiceRequest : public QObject {
    Q_OBJECT
public:
    using Header = QPair<QByteArray, QByteArray>;

    struct Reply {
        int status = 0;
        QList<Header> headers;
        QByteArray body;

        bool isSuccess() const { return status >= 200 && status < 300; }
        QByteArray header(const QByteArray& name) const;
    };
    using Finished = std::function<void(const Reply& reply)>;
    using Failed = std::function<void(const LMError& error)>;

    static constexpr int kTimeoutSeconds = 10;

    explicit ServiceRequest(QObject* parent = nullptr);
    ~ServiceRequest() override;

    void setHeader(const QByteArray& name, const QByteArray& value);
    void setTimeoutSeconds(int seconds) { timeoutSeconds_ = seconds; }

    // A URL other than https fails at once (reported from the event loop too).
    void start(const QByteArray& method, const QUrl& url, const QByteArray& body, Finished finished, Failed failed);
    // Stops; nothing more is reported.
    void cancel();
    bool isRunning() const { return reply_ != nullptr; }

private:
    void finish();
    void fail(const LMError& error);
    void stop();

    QList<Header> headers_;
    int timeoutSeconds_ = kTimeoutSeconds;
    QPointer<QNetworkReply> reply_;
    QTimer* timer_;
    Finished finished_;
    Failed failed_;
    QByteArray body_;
    qsizetype limit_ = 0;
};

} // namespace lumora
