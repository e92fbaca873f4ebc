#include "graph/views/LMGraphFrame.h"
#include "graph/views/LMGraphFrameRasterPainter.h"

#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// A picture with soft, translucent rims, premultiplied, at the top-left of storage that is
// larger than it (as node textures are).
LMSpritePtr discSprite(int size, QColor color)
{
    QImage image(size + 5, size + 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 20, 20, 160), 3));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    painter.end();
    return std::make_shared<const LMSprite>(LMSprite::Kind::Bitmap, image, QSizeF(size, size), 1.0);
}

LMSpritePtr backgroundSprite(bool opaque)
{
    QImage image(64, 48, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixelColor(x, y, QColor(x * 4, y * 5, 120, opaque ? 255 : (x * 3 + y * 2) % 256));
        }
    }
    return LMSprite::fromPicture(image);
}

// A map whose lines run at every angle across the frame and off it, whose bodies, rings and
// labels straddle any cut between rows, over a background or none.
LMGraphFrame sceneFrame(float zoom, const LMSpritePtr& background, const std::vector<LMSpritePtr>& sprites,
                        size_t turn = 0)
{
    LMGraphFrame frame;
    frame.size = QSize(301, 203);
    frame.clearColor = QColor(200, 210, 220);
    frame.debug = true;
    frame.background = background;
    frame.hasGraph = true;
    frame.zoomScale = zoom;
    frame.contentOffset = QPointF(7.3, -4.6);
    frame.contentFrame = QRectF(10, 12, 380, 300);
    // Opaque edges have their core stored, translucent ones blended.
    frame.edgeColor = zoom == 1.0f ? QColor(90, 90, 90) : QColor(90, 90, 90, 150);
    frame.edgeLineWidth = 2.4f;
    const QPointF centre(150 / zoom, 100 / zoom);
    for (int i = 0; i < 40; ++i) {
        const double angle = i * 0.1617;
        const double length = (60 + (i * 37) % 420) / zoom;
        const QPointF end = centre + length * QPointF(std::cos(angle), std::sin(angle));
        frame.edgeVertices.insert(frame.edgeVertices.end(), {float(centre.x()), float(centre.y()), float(end.x()),
                                                             float(end.y())});
    }
    // Nearly level and nearly upright, through the whole frame.
    frame.edgeVertices.insert(frame.edgeVertices.end(), {-50, 31.7f, 900, 52.1f, 33.3f, -40, 41.9f, 700});
    const LMGraphFrame::Ring rings[] = {
        {LMGraphNodeShapeEllipse, 60, 30, 22, 22, 0.7f, 0, true},
        {LMGraphNodeShapeRectangle, 200, 150, 25, 18, 0.5f, 0, false},
        {LMGraphNodeShapeRoundedRectangle, 330, 250, 30, 20, 0.9f, 8, false},
    };
    for (int i = 0; i < 18; ++i) {
        LMGraphFrame::Body body;
        const QPointF at(-20 + (i * 73) % 520, -15 + (i * 41) % 360);
        body.quad = LMGraphFrame::Quad{sprites.at((i + turn) % sprites.size()), at};
        if (i % 6 == 0) {
            body.ring = rings[(i / 6) % 3];
        }
        frame.bodies.push_back(body);
        frame.labels.push_back({sprites.at((i + 1 + turn) % sprites.size()), at + QPointF(10.4, 31.6)});
    }
    return frame;
}

QImage noise(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, qPremultiply(qRgba(x * 7, y * 13, x ^ y, (x * y) % 256)));
        }
    }
    return image;
}

} // namespace

// Rows are drawn in bands shared among threads: no band may leave a seam, miss a pixel another
// band owns, or keep a pixel of the frame before (even where an opaque background is left to
// cover the clear), and a place that shows another sprite than in the frame before shows it.
TEST(LMGraphFrameRasterPainter, BandsAndThreadsDrawTheSamePixels)
{
    const std::vector<LMSpritePtr> sprites = {discSprite(40, QColor(220, 60, 60)), discSprite(27, QColor(40, 160, 90)),
                                              discSprite(13, QColor(40, 60, 220, 200))};
    struct Banding {
        int threads;
        int rowsPerBand;
    };
    const Banding bandings[] = {{3, 7}, {4, 1}, {2, 64}};
    for (const float zoom : {1.0f, 0.55f}) {
        for (const LMSpritePtr& background : {LMSpritePtr(), backgroundSprite(false), backgroundSprite(true)}) {
            SCOPED_TRACE(::testing::Message() << "zoom " << zoom << ", background "
                                              << (!background ? "none" : background->image().hasAlphaChannel()
                                                                             ? "translucent"
                                                                             : "opaque"));
            const LMGraphFrame frame = sceneFrame(zoom, background, sprites);
            const LMGraphFrame turned = sceneFrame(zoom, background, sprites, 1);
            QImage expected = noise(frame.size);
            LMGraphFrameRasterPainter(1, frame.size.height()).paint(frame, expected);
            QImage expectedTurned = noise(frame.size);
            LMGraphFrameRasterPainter(1, frame.size.height()).paint(turned, expectedTurned);

            LMGraphFrame before = sceneFrame(zoom * 1.5f, nullptr, sprites);
            before.clearColor = QColor(255, 0, 255, 90);
            before.opaque = false;
            for (const Banding banding : bandings) {
                SCOPED_TRACE(::testing::Message() << banding.threads << " threads, " << banding.rowsPerBand << " rows");
                LMGraphFrameRasterPainter banded(banding.threads, banding.rowsPerBand);
                QImage image = noise(frame.size);
                banded.paint(before, image);
                banded.paint(frame, image);
                EXPECT_TRUE(image == expected);
                banded.paint(turned, image);
                EXPECT_TRUE(image == expectedTurned);
            }
        }
    }
}
