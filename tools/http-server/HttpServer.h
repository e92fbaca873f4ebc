#pragma once

#include "http-server/HttpExchange.h"

#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>

class QTcpServer;

namespace lumora::http {

// An HTTP/1.1 server on 127.0.0.1 only, living on the thread that made it. Every request goes
// to the handler as an HttpExchange; keep-alive connections carry one request after another.
// With a TLS configuration it speaks HTTPS: a connection reaches the handler once its
// handshake has succeeded.
class HttpServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const std::shared_ptr<HttpExchange>&)>;

    explicit HttpServer(QObject* parent = nullptr);
    ~HttpServer() override;

    void setHandler(Handler handler);
    // Request bodies above this many bytes are refused with 413 (default 64 MiB).
    void setBodyLimit(qsizetype bytes);

    // Before listen(): serve HTTPS with this certificate chain and key.
    void useTls(const QSslConfiguration& configuration);
    bool isTls() const { return tls_; }

    // Port 0 takes any free port; port() tells which.
    bool listen(quint16 port = 0);
    quint16 port() const;
    bool isListening() const;
    QString errorString() const;
    // Stops listening and drops every open connection.
    void close();

    int acceptedConnectionCount() const { return accepted_; }
    int openConnectionCount() const;

signals:
    void connectionAccepted();

private:
    void acceptPending();

    QTcpServer* server_;
    bool tls_ = false;
    Handler handler_;
    qsizetype bodyLimit_ = 64 * 1024 * 1024;
    int accepted_ = 0;
};

} // namespace lumora::http
