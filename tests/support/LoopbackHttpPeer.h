#pragma once

#include "http-server/HttpServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

namespace lumora::test {

// An HTTP peer on 127.0.0.1 inside the test process, on the test's own event loop. It records
// every request byte for byte and answers as told: any status and body, gzipped, held until
// the test releases it, never, or by closing the connection.
class LoopbackHttpPeer {
public:
    enum class Behaviour {
        Answer, // at once
        Hold,   // kept until release...() is called
        Stall,  // accepted and never answered
        Close,  // the connection is closed without an answer
        Raw,    // `body` is written as it is, then the connection closes
    };

    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain; charset=utf-8";
        QList<http::HttpResponse::Header> headers;
        Behaviour behaviour = Behaviour::Answer;

        static Reply ok(QByteArray content, QByteArray type = "text/plain; charset=utf-8");
        static Reply xml(QByteArray content);
        static Reply withStatus(int code, QByteArray content = {});
        static Reply held(Reply reply);
        static Reply stall();
        static Reply close();
        static Reply raw(QByteArray bytes);
        // The same reply with its body gzipped and "Content-Encoding: gzip".
        Reply gzipped() const;
    };

    using Responder = std::function<Reply(const http::HttpRequest&)>;

    enum class Transport { Http, Https };

    // Https: the peer presents a certificate for 127.0.0.1 from the process's loopback
    // authority (http::LoopbackCertificateAuthority::shared()), which clients must be told to trust.
    explicit LoopbackHttpPeer(Transport transport = Transport::Http);
    ~LoopbackHttpPeer();
    LoopbackHttpPeer(const LoopbackHttpPeer&) = delete;
    LoopbackHttpPeer& operator=(const LoopbackHttpPeer&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" (or https) followed by the path (which may carry a query).
    QString url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // Every request gets this reply unless a route for its path or the responder says otherwise.
    void setDefaultReply(Reply reply);
    void route(const QByteArray& path, Reply reply);
    void setResponder(Responder responder);

    const QList<http::HttpRequest>& requests() const { return requests_; }
    int requestCount() const { return static_cast<int>(requests_.size()); }
    // Waits on the event loop until at least `count` requests arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

    int heldCount() const { return static_cast<int>(held_.size()); }
    // Answers the oldest held request (false when none is held or its client has gone).
    bool releaseNext();
    // Answers the held request for this path, the oldest first.
    bool release(const QByteArray& path);
    // Answers the oldest held request that the test picks.
    bool releaseFirst(const std::function<bool(const http::HttpRequest&)>& which);
    void releaseAll();

    int acceptedConnectionCount() const;
    int openConnectionCount() const;
    http::HttpServer& server() { return *server_; }

    // A loopback port where nothing listens, so connecting to it is refused.
    static quint16 closedPort();
    static QByteArray gzip(const QByteArray& data);

private:
    struct Held {
        std::shared_ptr<http::HttpExchange> exchange;
        Reply reply;
    };

    void handle(const std::shared_ptr<http::HttpExchange>& exchange);
    static void answer(http::HttpExchange& exchange, const Reply& reply);

    std::unique_ptr<http::HttpServer> server_;
    Transport transport_;
    Reply defaultReply_;
    QList<QPair<QByteArray, Reply>> routes_;
    Responder responder_;
    QList<http::HttpRequest> requests_;
    std::deque<Held> held_;
    std::vector<std::shared_ptr<http::HttpExchange>> stalled_;
};

} // namespace lumora::test
