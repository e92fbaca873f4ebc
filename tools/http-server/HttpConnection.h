#pragma once

#include "http-server/HttpRequest.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QTcpSocket;

namespace lumora::http {

class HttpExchange;
struct HttpResponse;

// One accepted socket of an HttpServer: reads requests one after the other and hands each to
// the handler; the next request is read only once the current one is answered.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const std::shared_ptr<HttpExchange>&)>;

    HttpConnection(QTcpSocket* socket, Handler handler, qsizetype bodyLimit, QObject* parent);
    ~HttpConnection() override;

    bool isOpen() const;
    void writeResponse(const HttpExchange* exchange, const QByteArray& bytes, bool closeAfterwards);
    // Ends the connection once pending output is written.
    void closeConnection();
    // Ends it at once, dropping pending output.
    void abort();

    static QByteArray serialise(const HttpResponse& response, bool keepAlive, bool headOnly);

signals:
    void closed();

private:
    void readAvailable();
    void parse();
    void fail(int status);
    void finishClosing();

    QTcpSocket* socket_;
    Handler handler_;
    qsizetype bodyLimit_;
    QByteArray input_;
    std::shared_ptr<HttpExchange> current_; // the request being answered; later ones wait
    bool closing_ = false;
    bool closed_ = false;
};

} // namespace lumora::http
