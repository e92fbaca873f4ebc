/*
 * Accepts connections on the loopback address and wraps each socket in an HttpConnection, which
 * passes its exchanges to the one handler held here. The listening object starts as a plain
 * QTcpServer and is swapped for a QSslServer by useTls(), so that choice has to come before
 * listen(). Connections are kept in no list of their own: they are children of this object, and
 * close() and openConnectionCount() find them that way.
 */
#include "http-server/HttpServer.h"

#include "http-server/HttpConnection.h"

#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

namespace lumora::http {

HttpServer::HttpServer(QObject* parent)
    : QObject(parent)
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::acceptPending);
}

HttpServer::~HttpServer()
{
    close();
}

void HttpServer::setHandler(Handler handler)
{
    handler_ = std::move(handler);
}

// Has no effect once the server listens; isTls() then keeps its earlier value.
void HttpServer::useTls(const QSslConfiguration& configuration)
{
    if (server_->isListening()) {
        return;
    }
    // Deleting the old server also drops its signal connection, so the new one must be connected
    // again below.
    delete server_;
    auto* server = new QSslServer(this);
    server->setSslConfiguration(configuration);
    server_ = server;
    tls_ = true;
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::acceptPending);
}

void HttpServer::setBodyLimit(qsizetype bytes)
{
    bodyLimit_ = bytes;
}

bool HttpServer::listen(quint16 port)
{
    return server_->listen(QHostAddress::LocalHost, port);
}

quint16 HttpServer::port() const
{
    return server_->serverPort();
}

bool HttpServer::isListening() const
{
    return server_->isListening();
}

QString HttpServer::errorString() const
{
    return server_->errorString();
}

void HttpServer::close()
{
    server_->close();
    const auto connections = findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly);
    for (HttpConnection* connection : connections) {
        // Deleted later: close() may run inside one of their handlers.
        connection->abort();
    }
}

// Asks each child whether it is open, because an aborted connection can remain a child until its
// deferred deletion.
int HttpServer::openConnectionCount() const
{
    int open = 0;
    const auto connections = findChildren<HttpConnection*>(Qt::FindDirectChildrenOnly);
    for (const HttpConnection* connection : connections) {
        open += connection->isOpen() ? 1 : 0;
    }
    return open;
}

void HttpServer::acceptPending()
{
    // Empties the queue in one go; a later signal that finds nothing waiting gets null and ends
    // the loop at once.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        ++accepted_;
        // The handler is read at each request, so a handler set later applies to open
        // connections too.
        new HttpConnection(socket, [this](const std::shared_ptr<HttpExchange>& exchange) {
            if (handler_) {
                handler_(exchange);
            }
        }, bodyLimit_, this);
        emit connectionAccepted();
    }
}

} // namespace lumora::http
