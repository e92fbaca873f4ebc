#pragma once

// Pictures, a picture host and a notification recorder for the image store's tests.

#include "http-server/HttpServer.h"
#include "platform/NotificationCenter.h"
#include "webservices/imagestore/LMImageStore.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <memory>
#include <vector>

namespace lumora::test {

// A picture with a red band along its left (or top) edge and a blue one along its right (or
// bottom) edge, green between: which bands survive shows which part a crop kept.
inline QImage bandedPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    if (width >= height) {
        painter.fillRect(0, 0, width / 10, height, Qt::red);
        painter.fillRect(width - width / 10, 0, width / 10, height, Qt::blue);
    } else {
        painter.fillRect(0, 0, width, height / 10, Qt::red);
        painter.fillRect(0, height - height / 10, width, height / 10, Qt::blue);
    }
    return image;
}

inline QByteArray encodedPicture(const QImage& image, const char* format, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return data;
}

// Red, green or blue: whichever channel dominates (JPEG shifts colours a little).
inline char dominant(QRgb pixel)
{
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    if (r > g + 60 && r > b + 60) {
        return 'r';
    }
    if (g > r + 60 && g > b + 60) {
        return 'g';
    }
    if (b > r + 60 && b > g + 60) {
        return 'b';
    }
    return '?';
}

// A picture host on 127.0.0.1 that writes each path's bytes as they are; a path marked
// `stall` then keeps its connection open without another byte, as a slow server would.
class PictureHost {
public:
    PictureHost()
    {
        server_.setHandler([this](const std::shared_ptr<http::HttpExchange>& exchange) {
            const QByteArray path = exchange->request().path();
            requested_.append(path);
            for (const Route& route : routes_) {
                if (route.path == path) {
                    exchange->respondRaw(route.bytes, !route.stall);
                    if (route.stall) {
                        stalled_.push_back(exchange);
                    }
                    return;
                }
            }
            exchange->respond(http::HttpResponse(404, "not here\n", "text/plain"));
        });
        server_.listen();
    }

    static QByteArray response(const QByteArray& body, const QByteArray& type, bool announceLength = true,
        int status = 200)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + http::HttpResponse::standardReason(status)
            + "\r\nContent-Type: " + type + "\r\n";
        head += announceLength ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : "Connection: close\r\n";
        return head + "\r\n" + body;
    }

    // Serves the whole body.
    void serve(const QByteArray& path, const QByteArray& body, const QByteArray& type = "image/jpeg", int status = 200)
    {
        routes_.push_back({path, response(body, type, true, status), false});
    }
    // Writes the head (announcing `announcedLength`, or no length at all when 0) and the first
    // `sent` bytes of the body, then nothing more.
    void serveAndStall(const QByteArray& path, const QByteArray& body, qsizetype sent, qsizetype announcedLength)
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n";
        head += announcedLength > 0 ? "Content-Length: " + QByteArray::number(announcedLength) + "\r\n"
                                    : QByteArray("Connection: close\r\n");
        routes_.push_back({path, head + "\r\n" + body.left(sent), true});
    }

    QString url(const QByteArray& path, const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(server_.port()).arg(QString::fromLatin1(path));
    }
    const QList<QByteArray>& requested() const { return requested_; }

private:
    struct Route {
        QByteArray path;
        QByteArray bytes;
        bool stall;
    };
    http::HttpServer server_;
    std::vector<Route> routes_;
    QList<QByteArray> requested_;
    std::vector<std::shared_ptr<http::HttpExchange>> stalled_;
};

// Every notification a store posts, in order.
class StoreNotifications {
public:
    explicit StoreNotifications(const LMImageStore* store)
        : observer_(NotificationCenter::defaultCenter().addObserver(
              QString(), store, [this](const Notification& n) { posted.push_back(n); }))
    {
    }
    QStringList names() const
    {
        QStringList list;
        for (const Notification& n : posted) {
            list.append(n.name);
        }
        return list;
    }
    std::vector<Notification> posted;

private:
    NotificationObserver observer_;
};

} // namespace lumora::test
