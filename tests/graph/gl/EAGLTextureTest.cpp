/*
 * Tests the drawing helpers, bitmaps, textures, text measurement and texture atlas behind the
 * OpenGL views, partly by numbers and partly by reading pixels back from a rendered frame.
 * Rendering tests give the view a script, which creates the textures on its first run and draws
 * them, and then sample the returned image. Creating and releasing textures needs a current
 * context, so this happens inside the script or under a ContextLocker. Where texture and lock
 * share a scope, the lock is declared first so that it is destroyed last.
 */
#include "graph/gl/GLTestSupport.h"

#include "graph/gl/EAGLBitmapForTexture.h"
#include "graph/gl/EAGLTexture.h"
#include "graph/gl/GLDrawing.h"
#include "graph/gl/LMQuadBatch.h"
#include "graph/gl/LMTextureAtlas.h"
#include "graph/gl/TextDrawing.h"

#include "support/LogCapture.h"

#include <QApplication>
#include <QPainter>
#include <QtGui/qopengl.h>

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;
using namespace lumora::test;

namespace {

// Gives each frame a white background, so that a white sample means nothing was drawn there. Needs
// a current context.
void clearWhite()
{
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

TEST(GLDrawing, NextPowerOfTwo)
{
    // Powers of two map to themselves and zero stays zero. Above 2^31 the next power would be
    // 2^32, which does not fit into 32 bits, and the result is 0.
    const std::vector<std::pair<uint32_t, uint32_t>> cases = {
        {0, 0}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {1u << 31, 1u << 31}, {(1u << 31) + 1, 0}, {0xFFFFFFFFu, 0},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(nextPowerOfTwo(value), expected) << value;
    }
}

TEST(GLDrawing, RingClosesOnItsFirstPair)
{
    const int n = 96;
    // 96 steps need 97 pairs of an inner and an outer point, because the first pair is repeated: 2
    // * 97 = 194 vertices of two floats each.
    ASSERT_EQ(glRingVertexCount(n), 194);
    std::vector<float> v(194 * 2);
    glRingVertices(n, 40, 30, 100, 50, 2.0f, v.data());
    EXPECT_FLOAT_EQ(v[0], 139.0f); // inner point at angle 0: (40 - 1) + 100
    EXPECT_FLOAT_EQ(v[2], 141.0f); // outer point
    for (int k = 0; k < 4; ++k) {
        // Compared exactly and not approximately: the last pair, vertices 192 and 193, must repeat
        // the first bit for bit, or the ring could show a seam.
        EXPECT_EQ(v[192 * 2 + k], v[k]);
    }
}

TEST(EAGLBitmapForTexture, StorageIsPowerOfTwoAtLeastOne)
{
    struct Case {
        QSizeF content;
        QSize storage;
    };
    // The fraction is dropped before rounding up, so 64.5 gives 64 and not 128. An empty content
    // size still gets one pixel.
    for (const Case& c : {Case{{0, 0}, {1, 1}}, Case{{64.5, 10}, {64, 16}}, Case{{100, 30}, {128, 32}}}) {
        EAGLBitmapForTexture bitmap(c.content);
        EXPECT_EQ(bitmap.size(), c.storage) << c.content.width() << "x" << c.content.height();
        // A new bitmap starts out fully transparent.
        EXPECT_EQ(bitmap.image().pixel(0, 0), 0u);
    }
}

TEST(EAGLTexture, WithoutCurrentContextLogsAndYieldsNothing)
{
    LogCapture log;
    ScriptedGLView view; // a context exists, but is not current outside its lock
    EXPECT_EQ(EAGLTexture::create(), nullptr);
    EXPECT_EQ(EAGLTexture::fromImage(QImage(4, 4, QImage::Format_ARGB32)), nullptr);
    EXPECT_EQ(log.count(QStringLiteral("cannot construct texture when no OpenGL context is active")), 2);
}

TEST(EAGLTexture, PictureFillsTopLeftOfPowerOfTwoStorage)
{
    QImage picture(100, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the picture is used.
    QPainter(&picture).fillRect(0, 0, 100, 10, Qt::blue); // top third blue

    ScriptedGLView view;
    view.resize(200, 100);
    std::unique_ptr<EAGLTexture> texture;
    std::unique_ptr<EAGLTexture> empty;
    view.setScript([&](ScriptedGLView&) {
        clearWhite();
        // The texture is created once, even if the script runs for more than one frame.
        if (!texture) {
            texture = EAGLTexture::fromImage(picture);
            empty = EAGLTexture::fromImage(QImage());
        }
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        texture->drawAtPoint(QPointF(10, 20));
        glDisable(GL_TEXTURE_2D);
    });
    const QImage frame = view.renderFrameForTesting();
    saveArtifact(frame, QStringLiteral("texture-picture"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->size(), QSizeF(128, 32));
    EXPECT_EQ(texture->contentSize(), QSizeF(100, 30));
    // Only part of the storage holds the picture: 100 of 128 columns (0.78125) and 30 of 32 rows
    // (0.9375).
    EXPECT_FLOAT_EQ(texture->maxS(), 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(texture->maxT(), 30.0f / 32.0f);
    // A null picture still yields a texture object, with size zero, and not a null pointer.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size(), QSizeF(0, 0));

    // Drawn at (10, 20), the picture covers x 10 to 109 and y 20 to 49. The samples lie just
    // inside two opposite corners and just outside the edges; x = 111 and y = 51 would be covered
    // if the padding of the 128 x 32 storage were drawn too.
    EXPECT_TRUE(near(frame.pixelColor(11, 21), Qt::blue)); // upright: the top is blue
    EXPECT_TRUE(near(frame.pixelColor(108, 48), Qt::red));
    EXPECT_TRUE(near(frame.pixelColor(9, 21), Qt::white));
    EXPECT_TRUE(near(frame.pixelColor(111, 48), Qt::white));
    EXPECT_TRUE(near(frame.pixelColor(50, 51), Qt::white));
    {
        // OpenGL objects can only be deleted while their context is current, so the textures are
        // released under a lock before they go out of scope.
        EAGLView::ContextLocker lock(view);
        texture.reset();
        empty.reset();
    }
}

TEST(EAGLTexture, NarrowRowsAreReadWithoutPadding)
{
    // A 2 x 2 alpha texture has 2-byte rows; read with the default 4-byte alignment, the second
    // row would come from past the buffer.
    const uchar alpha[] = {255, 255, 0, 0};
    ScriptedGLView view;
    view.resize(40, 40);
    std::unique_ptr<EAGLTexture> texture;
    view.setScript([&](ScriptedGLView&) {
        clearWhite();
        if (!texture) {
            texture = EAGLTexture::create();
            texture->loadData(alpha, EAGLTexturePixelFormatA8, QSize(2, 2), QSizeF(2, 2));
        }
        glEnable(GL_TEXTURE_2D);
        glColor4f(0, 0, 0, 1);
        texture->drawInRect(QRectF(0, 0, 40, 40));
        glDisable(GL_TEXTURE_2D);
    });
    const QImage frame = view.renderFrameForTesting();
    // The first row is opaque and the second transparent, so the upper half of the 40 x 40 square
    // is black and the lower half stays white. The samples keep away from the border at y = 20.
    EXPECT_TRUE(near(frame.pixelColor(20, 5), Qt::black));
    EXPECT_TRUE(near(frame.pixelColor(20, 35), Qt::white));
    EAGLView::ContextLocker lock(view);
    texture.reset();
}

TEST(EAGLTexture, ContentLargerThanStorageIsClamped)
{
    LogCapture log;
    ScriptedGLView view;
    EAGLView::ContextLocker lock(view);
    // The storage is only 64 wide, half a pixel less than the content, so the width is cut to 64
    // and maxS becomes 1. The height of 10 fits into 16 and must not be logged.
    EAGLBitmapForTexture bitmap(QSizeF(64.5, 10));
    auto texture = EAGLTexture::fromBitmap(bitmap);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->contentSize(), QSizeF(64, 10));
    EXPECT_FLOAT_EQ(texture->maxS(), 1.0f);
    EXPECT_EQ(log.count(QStringLiteral("contentSize.width larger than size.width, correction applied.")), 1);
    EXPECT_EQ(log.count(QStringLiteral("contentSize.height larger")), 0);
}

TEST(EAGLTexture, PictureBeyondTheLimitIsScaledDown)
{
    ScriptedGLView view;
    EAGLView::ContextLocker lock(view);
    const int limit = EAGLTexture::maximumTextureSide();
    ASSERT_GT(limit, 0);
    // The limit depends on the driver, so the picture is sized from it: twice too wide, it must
    // come out exactly as wide as the limit allows.
    QImage wide(limit * 2, 2, QImage::Format_ARGB32);
    wide.fill(Qt::green);
    auto texture = EAGLTexture::fromImage(wide);
    ASSERT_NE(texture, nullptr);
    EXPECT_LE(texture->size().width(), limit);
    EXPECT_EQ(texture->contentSize().width(), limit);
}

TEST(EAGLTexture, TextTextureLeavesRoomForShadow)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QString text = QStringLiteral("Nina Simone");
    const QSizeF box(160, 40);
    // Measured with the same text, font, box and line breaking as the texture below, so that the
    // difference in size comes from the shadow alone.
    const QSizeF t = TextDrawing::sizeWithFont(text, font, box, LineBreakByWordWrapping);
    ScriptedGLView view;
    EAGLView::ContextLocker lock(view);
    auto texture = EAGLTexture::fromString(text, box, Qt::black, font, TextAlignmentCenter, LineBreakByWordWrapping,
                                           QColor(0, 0, 0, 85), QSizeF(1, 1), 2.0);
    ASSERT_NE(texture, nullptr);
    // The shadow arguments (1, 1) and 2.0 enlarge the content by 5 in each direction.
    EXPECT_DOUBLE_EQ(texture->contentSize().width(), t.width() + 5);
    EXPECT_DOUBLE_EQ(texture->contentSize().height(), t.height() + 5);
}

TEST(TextDrawing, SizeIsOneTallerThanTheLinesAndWrapsInTheBox)
{
    QFont font = QApplication::font();
    const QFontMetricsF metrics(font);
    const QSizeF one = TextDrawing::sizeWithFont(QStringLiteral("Abba"), font, QSizeF(200, 100), 0);
    // The tolerance of half a unit allows for rounding of the font's fractional height.
    EXPECT_NEAR(one.height(), metrics.height() + 1.0, 0.5);
    EXPECT_LE(one.width(), 200);

    const QString longName = QStringLiteral("The Velvet Underground and Nico");
    const QSizeF wrapped = TextDrawing::sizeWithFont(longName, font, QSizeF(80, 100), LineBreakByWordWrapping);
    EXPECT_LE(wrapped.width(), 80);
    EXPECT_GT(wrapped.height(), 2 * metrics.height());
    // Clipping keeps the long name on a single line, where word wrapping needed more than two.
    const QSizeF clipped = TextDrawing::sizeWithFont(longName, font, QSizeF(80, 100), LineBreakByClipping);
    EXPECT_NEAR(clipped.height(), metrics.height() + 1.0, 0.5);
    // Lines that do not fit into the box are not laid out.
    const QSizeF shallow = TextDrawing::sizeWithFont(longName, font, QSizeF(80, metrics.height() * 1.5), 0);
    EXPECT_NEAR(shallow.height(), metrics.height() + 1.0, 0.5);
}

TEST(LMTextureAtlas, TexturesShareAPageAndDrawInOneCall)
{
    const QColor colours[] = {Qt::red, Qt::blue, Qt::green};
    ScriptedGLView view;
    view.resize(200, 60);
    // The page is 256 on each side. A 50 x 40 bitmap has 64 x 64 storage, so the three textures
    // fit on one page.
    auto atlas = std::make_shared<LMTextureAtlas>(256);
    std::vector<std::unique_ptr<EAGLTexture>> textures;
    int drawCalls = 0;
    view.setScript([&](ScriptedGLView&) {
        clearWhite();
        if (textures.empty()) {
            for (const QColor& colour : colours) {
                EAGLBitmapForTexture bitmap(QSizeF(50, 40));
                bitmap.context()->fillRect(QRectF(0, 0, 50, 40), colour);
                textures.push_back(EAGLTexture::fromBitmap(bitmap, atlas));
            }
        }
        LMQuadBatch batch;
        for (size_t i = 0; i < textures.size(); ++i) {
            batch.add(*textures[i], QRectF(10 + 60 * static_cast<double>(i), 10, 50, 40));
        }
        batch.flush();
        // Read after the flush, which draws the quads collected so far.
        drawCalls = batch.drawCalls();
    });
    const QImage frame = view.renderFrameForTesting();
    ASSERT_EQ(textures.size(), 3u);
    for (const auto& texture : textures) {
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->isInAtlas());
        // The shared texture name is what allows a single draw call; the distinct rectangles
        // checked below keep the pictures apart.
        EXPECT_EQ(texture->textureName(), textures[0]->textureName());
        EXPECT_EQ(texture->size(), QSizeF(64, 64));
        EXPECT_EQ(texture->contentSize(), QSizeF(50, 40));
    }
    EXPECT_NE(textures[0]->textureRect(), textures[1]->textureRect());
    EXPECT_EQ(drawCalls, 1);
    for (int i = 0; i < 3; ++i) {
        // The quads start at x = 10, 70 and 130 and are 50 wide. Offsets 12 and 58 fall inside a
        // quad, and 62 falls in the gap of 10 before the next one.
        EXPECT_TRUE(near(frame.pixelColor(12 + 60 * i, 12), colours[i])) << i;
        EXPECT_TRUE(near(frame.pixelColor(58 + 60 * i, 48), colours[i])) << i;
        EXPECT_TRUE(near(frame.pixelColor(62 + 60 * i, 30), Qt::white)) << i; // no bleeding from neighbours
    }
    EXPECT_EQ(atlas->pageCount(), 1);

    // A released cell is handed out again: 16 cells of 64 fit a 256 page.
    EAGLView::ContextLocker lock(view);
    // Cleared under the lock to give the three cells back. If they stayed taken, only 13 of the 16
    // cells would be free and the loop below would need a second page.
    textures.clear();
    std::vector<std::unique_ptr<EAGLTexture>> many;
    for (int i = 0; i < 16; ++i) {
        EAGLBitmapForTexture bitmap(QSizeF(64, 64));
        many.push_back(EAGLTexture::fromBitmap(bitmap, atlas));
        EXPECT_TRUE(many.back()->isInAtlas());
    }
    EXPECT_EQ(atlas->pageCount(), 1);
    EAGLBitmapForTexture large(QSizeF(200, 200)); // half a page or more stands alone
    EXPECT_FALSE(EAGLTexture::fromBitmap(large, atlas)->isInAtlas());
}
