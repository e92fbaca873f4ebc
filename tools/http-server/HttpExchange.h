#pragma once

#include "http-server/HttpRequest.h"
#include "http-server/HttpResponse.h"

#include <QPointer>

namespace lumora::http {

class HttpConnection;

// One request and the means to answer it. A handler may answer at once, keep the exchange and
// answer later, close the connection, or never answer at all: dropping the exchange unanswered
// leaves the connection open and silent, which is how a stalled server looks to a client.
// Answers on one connection go out in the order of the requests (later requests wait).
class HttpExchange {
public:
    HttpExchange(HttpConnection* connection, HttpRequest request, bool keepAlive);
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    const HttpRequest& request() const { return request_; }

    // Answers false when the exchange was answered or closed already, or the client has gone.
    bool respond(const HttpResponse& response);
    // Writes bytes as they are (for replies that must be malformed), then closes when asked.
    bool respondRaw(const QByteArray& bytes, bool closeAfterwards);
    // Ends the connection without an answer.
    void close();

    bool isAnswered() const { return answered_; }
    bool isConnected() const;

private:
    QPointer<HttpConnection> connection_;
    HttpRequest request_;
    bool keepAlive_;
    bool answered_ = false;
};

} // namespace lumora::http
