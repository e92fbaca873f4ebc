// Times what the artist image store does with each downloaded picture - decode, screen bitmap,
// every registered size, one JPEG file per size, each written whole - on JPEG pictures of 500, 1000
// and 2000 pixels square, and prints one line per picture: "<width>x<height> <median ms>"
// (with the file size and the decoding's share on stderr). Usage: lumora-bench-images [folder]

#include "webservices/imagestore/LMImageStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Something like a portrait photograph: soft shapes under a fine grain, about 0.6 bits a pixel
// at quality 85 (a 1000 x 1000 picture comes to some 75 KB, as the service's pictures do).
QByteArray photographLikeJpeg(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    QRadialGradient background(side * 0.3, side * 0.4, side * 0.9);
    background.setColorAt(0.0, QColor(220, 180, 140));
    background.setColorAt(1.0, QColor(40, 50, 80));
    painter.fillRect(image.rect(), background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        QRadialGradient shape(side * (0.1 + 0.07 * i), side * (0.9 - 0.06 * i), side * 0.15);
        shape.setColorAt(0.0, QColor::fromHsv((i * 37) % 360, 120, 200, 160));
        shape.setColorAt(1.0, QColor::fromHsv((i * 37) % 360, 120, 200, 0));
        painter.setBrush(shape);
        painter.drawEllipse(QPointF(side * (0.1 + 0.07 * i), side * (0.9 - 0.06 * i)), side * 0.15, side * 0.15);
    }
    painter.end();
    quint32 state = 12345;
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 30) - 2;
            const QRgb pixel = row[x];
            row[x] = qRgb(std::clamp(qRed(pixel) + grain, 0, 255), std::clamp(qGreen(pixel) + grain, 0, 255),
                std::clamp(qBlue(pixel) + grain, 0, 255));
        }
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(85);
    writer.write(image);
    return data;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The cache goes where the system keeps temporary files, or into the folder named first.
    QTemporaryDir cache(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/lumora-bench-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/lumora-bench-XXXXXX"));
    if (!cache.isValid()) {
        return 1;
    }
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    QCoreApplication application(argc, argv);

    lumora::LMImageStore store(QStringLiteral("ArtistImages"));
    // The sizes the application registers: the favourites strip's height, then 70, 100 and 150.
    for (double side : {60.0, 70.0, 100.0, 150.0}) {
        store.addImageSize(QSizeF(side, side));
    }
    store.setMaxImageAreaInPixels(std::uint64_t(4096) * 4096);
    const QVariant item(QStringLiteral("benchmark artist"));

    constexpr int kWarmUp = 3;
    constexpr int kRuns = 31;
    for (int side : {500, 1000, 2000}) {
        const QByteArray jpeg = photographLikeJpeg(side);
        std::vector<double> times;
        std::vector<double> decodeTimes;
        for (int run = 0; run < kWarmUp + kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            const QImage picture = store.decodeImage(jpeg, store.maxImageAreaInPixels());
            const double decoded = double(timer.nsecsElapsed()) / 1e6;
            store.setImage(picture, item);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (picture.isNull()) {
                std::fprintf(stderr, "the %dx%d picture did not decode\n", side, side);
                return 1;
            }
            if (run >= kWarmUp) {
                times.push_back(ms);
                decodeTimes.push_back(decoded);
            }
        }
        std::printf("%dx%d %.2f\n", side, side, median(times));
        std::fflush(stdout);
        std::fprintf(stderr, "  (%lld KB; decoding %.2f ms of it)\n", static_cast<long long>(jpeg.size() / 1024),
            median(decodeTimes));
    }
    return 0;
}
