/*
 * Turns the bytes of one socket into requests, passes each to the handler as an exchange and
 * writes the answer back. Incoming bytes collect in input_ and parse() takes complete requests off
 * its front while current_ is empty; writeResponse() empties current_ and parses again, which
 * keeps pipelined requests in order. A malformed or oversized request is answered here and the
 * connection ends. Closing has two stages: closing_ stops parsing and answers while output drains,
 * and closed_ marks the end, announced once.
 */
#include "http-server/HttpConnection.h"

#include "http-server/HttpExchange.h"
#include "http-server/HttpResponse.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace lumora::http {

namespace {

// A request whose head does not end within this many bytes is refused.
constexpr qsizetype kHeadLimit = 64 * 1024;

bool headerListContains(const QByteArray& value, const QByteArray& token)
{
    for (const QByteArray& part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool isToken(const QByteArray& name)
{
    if (name.isEmpty()) {
        return false;
    }
    for (char c : name) {
        if (c <= ' ' || c >= 127 || c == ':') {
            return false;
        }
    }
    return true;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, Handler handler, qsizetype bodyLimit, QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , handler_(std::move(handler))
    , bodyLimit_(bodyLimit)
{
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::finishClosing);
    // A socket that dropped or received data before the connects will not signal it again. The
    // calls are queued so that closed() and the handler run after the constructor, when the
    // creator can have connected to the signal.
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        QMetaObject::invokeMethod(this, &HttpConnection::finishClosing, Qt::QueuedConnection);
    } else if (socket_->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &HttpConnection::readAvailable, Qt::QueuedConnection);
    }
}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::isOpen() const
{
    return !closed_ && !closing_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void HttpConnection::readAvailable()
{
    if (closed_) {
        return;
    }
    input_.append(socket_->readAll());
    parse();
}

void HttpConnection::parse()
{
    while (!current_ && !closing_ && !closed_) {
        // Blank lines between requests are allowed.
        while (input_.startsWith("\r\n")) {
            input_.remove(0, 2);
        }
        const qsizetype headEnd = input_.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (input_.size() > kHeadLimit) {
                fail(431);
            }
            return;
        }
        if (headEnd > kHeadLimit) {
            fail(431);
            return;
        }
        HttpRequest request;
        request.secure = qobject_cast<QSslSocket*>(socket_) != nullptr;
        // Keeps the line break of the last head line, so each header line ends in one and the loop
        // below finds an end. For 'GET / HTTP/1.1' without headers, headEnd is 14, head is 16
        // bytes and rawHeaders is empty.
        const QByteArray head = input_.left(headEnd + 2);
        const qsizetype lineEnd = head.indexOf("\r\n");
        request.requestLine = head.left(lineEnd);
        request.rawHeaders = head.mid(lineEnd + 2);

        const QList<QByteArray> parts = request.requestLine.split(' ');
        if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || !parts[2].startsWith("HTTP/1.")) {
            fail(400);
            return;
        }
        request.method = parts[0];
        request.target = parts[1];
        request.version = parts[2];

        QByteArray lines = request.rawHeaders;
        while (!lines.isEmpty()) {
            const qsizetype end = lines.indexOf("\r\n");
            const QByteArray line = lines.left(end);
            lines.remove(0, end + 2);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0 || !isToken(line.left(colon))) {
                fail(400);
                return;
            }
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }

        if (request.hasHeader("Transfer-Encoding")) {
            fail(501);
            return;
        }
        qsizetype length = 0;
        bool lengthSeen = false;
        for (const HttpRequest::Header& h : std::as_const(request.headers)) {
            if (h.first.compare("Content-Length", Qt::CaseInsensitive) != 0) {
                continue;
            }
            bool ok = false;
            const qlonglong value = h.second.toLongLong(&ok);
            // Repeated lengths are accepted when equal: 5 and 5 pass, 5 and 6 give 400. A number
            // too large for 64 bits fails the conversion and gives 400 too.
            if (!ok || value < 0 || (lengthSeen && value != length)) {
                fail(400);
                return;
            }
            if (value > bodyLimit_) {
                fail(413);
                return;
            }
            length = static_cast<qsizetype>(value);
            lengthSeen = true;
        }
        const qsizetype bodyStart = headEnd + 4;
        // Nothing of this request has been removed from input_ yet, so it is parsed again from its
        // start when more of the body arrives.
        if (input_.size() - bodyStart < length) {
            return;
        }
        request.body = input_.mid(bodyStart, length);
        input_.remove(0, bodyStart + length);

        const QByteArray connectionHeader = request.header("Connection");
        const bool keepAlive = request.version == "HTTP/1.0"
            ? headerListContains(connectionHeader, "keep-alive")
            : !headerListContains(connectionHeader, "close");

        current_ = std::make_shared<HttpExchange>(this, std::move(request), keepAlive);
        // Local copies keep the exchange and the handler alive through the call, even if answering
        // resets current_. A handler that answers at once empties current_ and the loop goes on to
        // the next request.
        const auto exchange = current_;
        const Handler handler = handler_;
        if (handler) {
            handler(exchange);
        }
    }
}

void HttpConnection::writeResponse(const HttpExchange* exchange, const QByteArray& bytes, bool closeAfterwards)
{
    // An answer from an exchange that is no longer the current one is dropped, so it cannot go out
    // in place of another.
    if (!current_ || current_.get() != exchange || !isOpen()) {
        return;
    }
    socket_->write(bytes);
    current_.reset();
    if (closeAfterwards) {
        closing_ = true;
        socket_->disconnectFromHost();
        return;
    }
    // Picks up requests that arrived while this one was pending, as no readyRead will come for
    // bytes already read. Queued, so that answers given inside parse() do not nest further parse()
    // calls.
    QMetaObject::invokeMethod(this, &HttpConnection::parse, Qt::QueuedConnection);
}

void HttpConnection::closeConnection()
{
    if (closed_ || closing_) {
        return;
    }
    closing_ = true;
    current_.reset();
    socket_->disconnectFromHost();
}

void HttpConnection::abort()
{
    if (closed_) {
        return;
    }
    closing_ = true;
    current_.reset();
    socket_->abort();
    finishClosing();
}

void HttpConnection::fail(int status)
{
    HttpResponse response(status, HttpResponse::standardReason(status) + '\n', "text/plain");
    socket_->write(serialise(response, false, false));
    closing_ = true;
    socket_->disconnectFromHost();
}

void HttpConnection::finishClosing()
{
    if (closed_) {
        return;
    }
    // Set before the signal so that a receiver of closed() that calls back in finds the connection
    // finished. deleteLater() lets callers further up the stack, such as parse(), finish with a
    // live object.
    closed_ = true;
    current_.reset();
    emit closed();
    deleteLater();
}

QByteArray HttpConnection::serialise(const HttpResponse& response, bool keepAlive, bool headOnly)
{
    QByteArray out;
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + (response.reason.isEmpty() ? HttpResponse::standardReason(response.status) : response.reason) + "\r\n";
    bool hasLength = false;
    bool hasConnection = false;
    for (const HttpResponse::Header& h : response.headers) {
        hasLength = hasLength || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0
            || h.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
        hasConnection = hasConnection || h.first.compare("Connection", Qt::CaseInsensitive) == 0;
        out += h.first + ": " + h.second + "\r\n";
    }
    if (!hasLength) {
        // The length is that of the full body even when headOnly leaves the body out.
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    if (!keepAlive && !hasConnection) {
        out += "Connection: close\r\n";
    }
    out += "\r\n";
    if (!headOnly) {
        out += response.body;
    }
    return out;
}

} // namespace lumora::http
