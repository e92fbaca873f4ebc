/*
 * Lets a handler answer its request at most once and only while the connection is open, then
 * passes the finished bytes to the connection, which does the writing. The connection is held by a
 * weak pointer that turns null when it is destroyed, so an exchange may outlive it.
 */
#include "http-server/HttpExchange.h"

#include "http-server/HttpConnection.h"

namespace lumora::http {

HttpExchange::HttpExchange(HttpConnection* connection, HttpRequest request, bool keepAlive)
    : connection_(connection)
    , request_(std::move(request))
    , keepAlive_(keepAlive)
{
}

bool HttpExchange::respond(const HttpResponse& response)
{
    if (answered_ || !isConnected()) {
        return false;
    }
    answered_ = true;
    const bool headOnly = request_.method == "HEAD";
    connection_->writeResponse(this, HttpConnection::serialise(response, keepAlive_, headOnly), !keepAlive_);
    return true;
}

bool HttpExchange::respondRaw(const QByteArray& bytes, bool closeAfterwards)
{
    if (answered_ || !isConnected()) {
        return false;
    }
    answered_ = true;
    connection_->writeResponse(this, bytes, closeAfterwards || !keepAlive_);
    return true;
}

void HttpExchange::close()
{
    // Set even when the connection is gone, so later answers are refused.
    answered_ = true;
    if (connection_) {
        connection_->closeConnection();
    }
}

bool HttpExchange::isConnected() const
{
    return connection_ && connection_->isOpen();
}

} // namespace lumora::http
