/*
 * Runs an HTTP or HTTPS server on a loopback port and answers its requests with replies that the
 * test has prepared. Each request is recorded, then a reply is chosen and its behaviour decides
 * whether it is sent now, queued, left open or replaced by closing the connection. Queued replies
 * leave through the release methods, which share one queue in order of arrival. Set replies up
 * before the client sends its request, since the choice is made on arrival.
 */
#include "support/LoopbackHttpPeer.h"

#include "http-server/LoopbackCertificateAuthority.h"

#include "support/Wait.h"

#include <QTcpServer>

#include <gtest/gtest.h>
#include <zlib.h>

namespace lumora::test {

using http::HttpExchange;
using http::HttpRequest;
using http::HttpResponse;

LoopbackHttpPeer::Reply LoopbackHttpPeer::Reply::ok(QByteArray content, QByteArray type)
{
    Reply reply;
    reply.body = std::move(content);
    reply.contentType = std::move(type);
    return reply;
}

LoopbackHttpPeer::Reply LoopbackHttpPeer::Reply::xml(QByteArray content)
{
    return ok(std::move(content), "text/xml; charset=utf-8");
}

LoopbackHttpPeer::Reply LoopbackHttpPeer::Reply::withStatus(int code, QByteArray content)
{
    Reply reply;
    reply.status = code;
    reply.body = std::move(content);
    return reply;
}

// Replaces the reply's earlier behaviour, so a raw reply passed in here later goes out as an
// ordinary response with status and headers.
LoopbackHttpPeer::Reply LoopbackHttpPeer::Reply::held(Reply reply)
{
    reply.behaviour = Behaviour::Hold;
    return reply;
}

LoopbackHttpPeer::Reply LoopbackHttpPeer::Reply::stall()
{
    Reply reply;
    reply.behaviour = Behaviour::Stall;
    return reply;
}

LoopbackHttpPeer::Reply LoopbackHttpPeer::Reply::close()
{
    Reply reply;
    reply.behaviour = Behaviour::Close;
    return reply;
}

LoopbackHttpPeer::Reply LoopbackHttpPeer::Reply::raw(QByteArray bytes)
{
    Reply reply;
    reply.body = std::move(bytes);
    reply.behaviour = Behaviour::Raw;
    return reply;
}

// Works on a copy and keeps the status, the other headers and the behaviour, so it can be applied
// before or after held().
LoopbackHttpPeer::Reply LoopbackHttpPeer::Reply::gzipped() const
{
    Reply reply = *this;
    reply.body = LoopbackHttpPeer::gzip(body);
    reply.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")});
    return reply;
}

LoopbackHttpPeer::LoopbackHttpPeer(Transport transport)
    : server_(std::make_unique<http::HttpServer>())
    , transport_(transport)
{
    if (transport_ == Transport::Https) {
        const http::LoopbackCertificateAuthority& authority = http::LoopbackCertificateAuthority::shared();
        if (!authority.isValid()) {
            // ADD_FAILURE marks the test as failed but lets the constructor finish; the fatal
            // ASSERT macros return from the function and cannot be used in a constructor.
            ADD_FAILURE() << "no loopback certificate authority: " << authority.errorString().toStdString();
        }
        server_->useTls(authority.serverConfiguration());
    }
    // The handler is in place before listening starts, so no request can arrive without one. It
    // captures this object's address, which is one reason why the peer cannot be copied.
    server_->setHandler([this](const std::shared_ptr<HttpExchange>& exchange) { handle(exchange); });
    // Port 0 lets the system pick a free port, so peers in tests running side by side do not
    // collide; port() tells which one it was.
    if (!server_->listen(0)) {
        ADD_FAILURE() << "the loopback peer cannot listen: " << server_->errorString().toStdString();
    }
}

LoopbackHttpPeer::~LoopbackHttpPeer()
{
    // Requests still held or stalled are dropped unanswered, and their exchanges are let go while
    // the server still exists.
    held_.clear();
    stalled_.clear();
    server_->close();
}

quint16 LoopbackHttpPeer::port() const
{
    return server_->port();
}

QString LoopbackHttpPeer::url(const QString& pathAndQuery) const
{
    const QString scheme = transport_ == Transport::Https ? QStringLiteral("https") : QStringLiteral("http");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(pathAndQuery);
}

void LoopbackHttpPeer::setDefaultReply(Reply reply)
{
    defaultReply_ = std::move(reply);
}

void LoopbackHttpPeer::route(const QByteArray& path, Reply reply)
{
    // Replacing an existing entry keeps each path unique, so a test can change a route midway and
    // handle() finds at most one match.
    for (auto& entry : routes_) {
        if (entry.first == path) {
            entry.second = std::move(reply);
            return;
        }
    }
    routes_.append({path, std::move(reply)});
}

void LoopbackHttpPeer::setResponder(Responder responder)
{
    responder_ = std::move(responder);
}

bool LoopbackHttpPeer::waitForRequests(int count, int timeoutMs) const
{
    return waitUntil([&] { return requestCount() >= count; }, timeoutMs);
}

bool LoopbackHttpPeer::releaseNext()
{
    // Entries whose client has gone are dropped along the way: if the two oldest have
    // disconnected, one call removes both and answers the third. False therefore means that the
    // queue is now empty, which releaseAll() relies on to end.
    while (!held_.empty()) {
        Held next = std::move(held_.front());
        held_.pop_front();
        if (next.exchange->isConnected()) {
            answer(*next.exchange, next.reply);
            return true;
        }
    }
    return false;
}

bool LoopbackHttpPeer::release(const QByteArray& path)
{
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (it->exchange->request().path() == path) {
            // The entry is moved out first because erasing invalidates the iterator. It leaves the
            // queue even when its client has gone; the call then returns false, and a later
            // request for the same path stays held for the next call.
            Held next = std::move(*it);
            held_.erase(it);
            if (!next.exchange->isConnected()) {
                return false;
            }
            answer(*next.exchange, next.reply);
            return true;
        }
    }
    return false;
}

bool LoopbackHttpPeer::releaseFirst(const std::function<bool(const http::HttpRequest&)>& which)
{
    for (auto it = held_.begin(); it != held_.end(); ++it) {
        if (which(it->exchange->request())) {
            Held next = std::move(*it);
            held_.erase(it);
            if (!next.exchange->isConnected()) {
                return false;
            }
            answer(*next.exchange, next.reply);
            return true;
        }
    }
    return false;
}

void LoopbackHttpPeer::releaseAll()
{
    while (releaseNext()) {
    }
}

int LoopbackHttpPeer::acceptedConnectionCount() const
{
    return server_->acceptedConnectionCount();
}

int LoopbackHttpPeer::openConnectionCount() const
{
    return server_->openConnectionCount();
}

void LoopbackHttpPeer::handle(const std::shared_ptr<HttpExchange>& exchange)
{
    // Recorded before any reply is chosen, so stalled and closed requests also count in
    // waitForRequests().
    requests_.append(exchange->request());
    Reply reply = defaultReply_;
    const QByteArray path = exchange->request().path();
    for (const auto& entry : std::as_const(routes_)) {
        if (entry.first == path) {
            reply = entry.second;
        }
    }
    // A responder overrides both the route and the default reply, and what it returns is used
    // whole, for every path.
    if (responder_) {
        reply = responder_(exchange->request());
    }
    switch (reply.behaviour) {
    case Behaviour::Answer:
    case Behaviour::Raw:
        answer(*exchange, reply);
        break;
    case Behaviour::Hold:
        // Reset so that the stored reply is sent as a normal response once it is released.
        reply.behaviour = Behaviour::Answer;
        held_.push_back({exchange, std::move(reply)});
        break;
    case Behaviour::Stall:
        // Holding the shared pointer keeps the exchange alive without an answer until the peer is
        // destroyed.
        stalled_.push_back(exchange);
        break;
    case Behaviour::Close:
        exchange->close();
        break;
    }
}

void LoopbackHttpPeer::answer(HttpExchange& exchange, const Reply& reply)
{
    if (reply.behaviour == Behaviour::Raw) {
        // Only the body is used here; status, content type and extra headers of a raw reply are
        // ignored.
        exchange.respondRaw(reply.body, true);
        return;
    }
    HttpResponse response(reply.status, reply.body, reply.contentType);
    response.headers.append(reply.headers);
    exchange.respond(response);
}

quint16 LoopbackHttpPeer::closedPort()
{
    // The port was free a moment ago and nothing of ours listens on it any more; the kernel
    // hands out ephemeral ports in turn, so it is not reused within a test.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        ADD_FAILURE() << "no free loopback port";
        return 0;
    }
    // Read before closing, since a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray LoopbackHttpPeer::gzip(const QByteArray& data)
{
    z_stream stream{};
    // 15 window bits + 16: a gzip wrapper rather than zlib's.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        ADD_FAILURE() << "deflateInit2 failed";
        return {};
    }
    // deflateBound gives the largest size the compressed data can take, so a single deflate call
    // with Z_FINISH has room to complete.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))) + 32, '\0');
    // zlib's input pointer is not const by default, but deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Cuts the buffer from its upper bound to the bytes actually written. The result is checked
    // only after deflateEnd, so the stream's memory is released on failure too.
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        ADD_FAILURE() << "gzip did not finish";
        return {};
    }
    return out;
}

} // namespace lumora::test
