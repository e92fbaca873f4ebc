/*
 * Talks to an HTTP server over real loopback sockets, with a client that writes bytes as given and
 * collects whatever comes back. Requests reach the test through a handler that receives an
 * exchange and may answer it at once or keep it for later, which is how ordering and keep-alive
 * are examined. The last tests use the same client on a scripted peer that holds, stalls, closes
 * or compresses its replies.
 */
#include "http-server/HttpServer.h"
#include "support/LoopbackHttpPeer.h"
#include "support/Wait.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

using lumora::http::HttpExchange;
using lumora::http::HttpRequest;
using lumora::http::HttpResponse;
using lumora::http::HttpServer;
using lumora::test::LoopbackHttpPeer;
using lumora::test::waitUntil;

namespace {

// A client speaking raw bytes, so that what goes over the wire is exactly what the test wrote.
class RawClient {
public:
    // Only starts the connection; connected() waits for it to be established.
    explicit RawClient(quint16 port) { socket.connectToHost(QHostAddress::LocalHost, port); }

    bool connected() { return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }); }
    // Waits for the connection first, then flushes, so that two calls can reach the server as
    // separate pieces of one request.
    void send(const QByteArray& bytes)
    {
        connected();
        socket.write(bytes);
        socket.flush();
    }
    // Reads until the received bytes contain `needle` (or the time runs out).
    QByteArray readUntil(const QByteArray& needle, int timeoutMs = 3000)
    {
        waitUntil([&] {
            received += socket.readAll();
            return received.contains(needle);
        }, timeoutMs);
        return received;
    }
    // Keeps reading while it waits, so that a reply sent just before the close ends up in
    // `received` for the caller to inspect.
    bool closedByPeer()
    {
        return waitUntil([&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
    }

    QTcpSocket socket;
    QByteArray received;
};

} // namespace

TEST(HttpServer, KeepsRequestLineAndHeadersByteExactAndReadsTheBody)
{
    HttpServer server;
    std::vector<HttpRequest> seen;
    server.setHandler([&](const std::shared_ptr<HttpExchange>& exchange) {
        // Copies the request, which lets the test inspect it after the exchange is gone.
        seen.push_back(exchange->request());
        exchange->respond(HttpResponse(201, "made", "text/plain").withHeader("X-Extra", "1"));
    });
    // Port 0 lets the system choose a free port, so port() is meaningful only after listen()
    // succeeds.
    ASSERT_TRUE(server.listen(0));
    ASSERT_NE(server.port(), 0);

    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    // Content-Length promises 5 bytes but only "hel" goes out here. The handler may run only once
    // "lo" has completed the body, and then exactly once.
    client.send("POST /api/v4/artist/search?api_key=K&name=A%20B HTTP/1.1\r\n"
                "Host: 127.0.0.1\r\nx-odd-Case:  spaced value \r\nContent-Length: 5\r\n\r\nhel");
    client.send("lo");
    const QByteArray reply = client.readUntil("made");

    ASSERT_EQ(seen.size(), 1u);
    const HttpRequest& request = seen.front();
    EXPECT_EQ(request.requestLine, "POST /api/v4/artist/search?api_key=K&name=A%20B HTTP/1.1");
    // The raw block keeps letter case, the double space and the trailing space; header() below
    // ignores case and trims the value.
    EXPECT_EQ(request.rawHeaders, "Host: 127.0.0.1\r\nx-odd-Case:  spaced value \r\nContent-Length: 5\r\n");
    EXPECT_EQ(request.header("X-ODD-CASE"), "spaced value");
    EXPECT_EQ(request.path(), "/api/v4/artist/search");
    // The query decodes %20 to a space, while the request line above still has it encoded.
    EXPECT_EQ(request.query().queryItemValue("name"), "A B");
    EXPECT_EQ(request.body, "hello");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 201 Created\r\n")) << reply.constData();
    EXPECT_TRUE(reply.contains("\r\nX-Extra: 1\r\n"));
    EXPECT_TRUE(reply.contains("\r\nContent-Length: 4\r\n"));
    EXPECT_TRUE(reply.endsWith("\r\n\r\nmade"));
}

TEST(HttpServer, AnswersPipelinedRequestsInOrderOnOneConnection)
{
    HttpServer server;
    // Holding the shared pointers keeps the exchanges alive until the test answers them.
    std::vector<std::shared_ptr<HttpExchange>> held;
    server.setHandler([&](const std::shared_ptr<HttpExchange>& exchange) { held.push_back(exchange); });
    ASSERT_TRUE(server.listen(0));

    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send("GET /first HTTP/1.1\r\nHost: x\r\n\r\nGET /second HTTP/1.1\r\nHost: x\r\n\r\n");

    // The second request is not read while the first waits for its held answer.
    ASSERT_TRUE(waitUntil([&] { return held.size() == 1; }));
    // An absence cannot be waited for, so the second request gets 50 ms in which it could wrongly
    // turn up.
    lumora::test::spin(50);
    ASSERT_EQ(held.size(), 1u);
    held[0]->respond(HttpResponse(200, "one"));
    ASSERT_TRUE(waitUntil([&] { return held.size() == 2; }));
    EXPECT_EQ(held[1]->request().path(), "/second");
    held[1]->respond(HttpResponse(200, "two"));

    const QByteArray reply = client.readUntil("two");
    EXPECT_LT(reply.indexOf("one"), reply.indexOf("two"));
    // Both answers came over the one connection that was accepted.
    EXPECT_EQ(server.acceptedConnectionCount(), 1);
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState) << "keep-alive is the HTTP/1.1 default";
}

TEST(HttpServer, ClosesWhenTheClientAsksOrTheRequestIsMalformed)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray expectedStatusLine;
    };
    const Case cases[] = {
        {"Connection: close", "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK"},
        {"HTTP/1.0 without keep-alive", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
        {"request line with two parts", "GET /\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"header without colon", "GET / HTTP/1.1\r\nBroken\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"chunked body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
        {"body over the limit", "POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n", "HTTP/1.1 413 Content Too Large"},
    };
    HttpServer server;
    // The last row declares 1000 bytes against this limit of 100 and sends no body, so the refusal
    // has to come from the declared length alone.
    server.setBodyLimit(100);
    server.setHandler([](const std::shared_ptr<HttpExchange>& exchange) { exchange->respond(HttpResponse(200, "ok")); });
    ASSERT_TRUE(server.listen(0));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row ends with a closed connection, so each needs its own client.
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        client.send(c.bytes);
        EXPECT_TRUE(client.closedByPeer());
        // Even a refused request gets its full status line before the server closes.
        EXPECT_TRUE(client.received.startsWith(c.expectedStatusLine + "\r\n")) << client.received.constData();
    }
}

TEST(LoopbackHttpPeer, HoldsStallsClosesAndGzipsAsTold)
{
    LoopbackHttpPeer peer;
    peer.route("/held", LoopbackHttpPeer::Reply::held(LoopbackHttpPeer::Reply::ok("late")));
    peer.route("/stall", LoopbackHttpPeer::Reply::stall());
    peer.route("/close", LoopbackHttpPeer::Reply::close());
    peer.route("/gzip", LoopbackHttpPeer::Reply::ok("packed text").gzipped());

    // One connection per behaviour, so an unanswered request cannot block another's reply.
    RawClient held(peer.port());
    RawClient stalled(peer.port());
    RawClient closed(peer.port());
    RawClient gzipped(peer.port());
    held.send("GET /held HTTP/1.1\r\n\r\n");
    stalled.send("GET /stall HTTP/1.1\r\n\r\n");
    closed.send("GET /close HTTP/1.1\r\n\r\n");
    gzipped.send("GET /gzip HTTP/1.1\r\n\r\n");
    // All four requests must have arrived before the checks below can tell a withheld reply from a
    // request still on its way.
    ASSERT_TRUE(peer.waitForRequests(4));

    EXPECT_TRUE(closed.closedByPeer());
    EXPECT_TRUE(closed.received.isEmpty());

    const QByteArray packed = gzipped.readUntil("\r\n\r\n");
    EXPECT_TRUE(packed.contains("Content-Encoding: gzip\r\n"));
    // Skips the 4 bytes of the blank line; a gzip stream begins with 1f 8b.
    EXPECT_TRUE(packed.mid(packed.indexOf("\r\n\r\n") + 4).startsWith("\x1f\x8b"));

    // Two requests are unanswered here, but the stalled one does not count as held and cannot be
    // released.
    EXPECT_EQ(peer.heldCount(), 1);
    lumora::test::spin(50);
    EXPECT_TRUE(held.received.isEmpty() && held.socket.readAll().isEmpty());
    EXPECT_TRUE(peer.releaseNext());
    EXPECT_TRUE(held.readUntil("late").endsWith("late"));

    // A stalled request gets no bytes and no close, unlike the closed one above.
    EXPECT_TRUE(stalled.socket.readAll().isEmpty());
    EXPECT_EQ(stalled.socket.state(), QAbstractSocket::ConnectedState);
}

TEST(LoopbackHttpPeer, ClosedPortRefusesConnections)
{
    RawClient client(LoopbackHttpPeer::closedPort());
    // Serves as the marker for "no error yet"; the wait below ends as soon as the signal replaces
    // it.
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    QObject::connect(&client.socket, &QAbstractSocket::errorOccurred, [&](QAbstractSocket::SocketError e) { error = e; });
    EXPECT_TRUE(waitUntil([&] { return error != QAbstractSocket::UnknownSocketError; }));
    EXPECT_EQ(error, QAbstractSocket::ConnectionRefusedError);
}
