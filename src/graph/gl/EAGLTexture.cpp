/*
 * Turns pictures, painted bitmaps, sprites and strings into OpenGL textures and draws them as
 * textured quads. The factories first obtain a texture, either a cell of a shared atlas page or a
 * name of its own, and then pass the pixels down to loadData(), directly or through loadImage()
 * and loadBitmap(). loadData() uploads them and sets the sizes and the fractions maxS_ and maxT_,
 * from which textureRect() derives the coordinates for drawing. A valid cell_ means that name_
 * belongs to the page, so filters, upload, coordinates and destruction take another path then.
 */
#include "graph/gl/EAGLTexture.h"

#include "graph/gl/EAGLBitmapForTexture.h"
#include "graph/gl/GLDrawing.h"
#include "graph/gl/GLErrors.h"
#include "graph/gl/LMSprite.h"
#include "graph/gl/TextDrawing.h"
#include "platform/Log.h"
#include "foundation/images/LMImageConversion.h"

#include <QOpenGLContext>
#include <QPainter>
#include <QtGui/qopengl.h>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

// Fits the picture inside the largest texture the context accepts, keeping its aspect ratio.
QImage fittedToTextureLimit(const QImage& picture)
{
    const int limit = EAGLTexture::maximumTextureSide();
    // A limit of 0 means it is unknown, as without a current context, and the picture stays as it
    // is. With a limit of 4096, a picture of 8192 x 2048 becomes 4096 x 1024.
    if (limit <= 0 || (picture.width() <= limit && picture.height() <= limit)) {
        return picture;
    }
    LMLog(QStringLiteral("picture of %1 x %2 exceeds the texture limit of %3, scaled down")
              .arg(picture.width())
              .arg(picture.height())
              .arg(limit));
    return picture.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int EAGLTexture::maximumTextureSide()
{
    if (!QOpenGLContext::currentContext()) {
        return 0;
    }
    // Starting from 0 makes a failed query look like a missing context, which callers detect by
    // testing the limit against 0.
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

std::unique_ptr<EAGLTexture> EAGLTexture::create()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        LMLog(QStringLiteral("cannot construct texture when no OpenGL context is active"));
        return nullptr;
    }
    // Errors left by earlier OpenGL calls are cleared here, so that the checks below judge the
    // calls of this method alone.
    glDrainErrors();
    std::unique_ptr<EAGLTexture> texture(new EAGLTexture);
    texture->context_ = context;
    glGenTextures(1, &texture->name_);
    if (glReportErrors() || texture->name_ == 0) {
        // With the name at 0 the destructor has nothing to delete when the half-made object goes
        // out of scope.
        texture->name_ = 0;
        return nullptr;
    }
    // OpenGL's default minifying filter expects mipmaps, and only level 0 is ever uploaded;
    // without this call the texture would be incomplete and would not be sampled.
    texture->setFilters(GL_LINEAR, GL_NEAREST);
    if (glReportErrors()) {
        return nullptr;
    }
    return texture;
}

std::unique_ptr<EAGLTexture> EAGLTexture::fromImage(const QImage& picture)
{
    // A null picture still gives a texture, one with zero sizes; nullptr comes back only when
    // create() fails.
    auto texture = create();
    if (texture) {
        texture->loadImage(picture);
    }
    return texture;
}

// Tries the atlas first and falls back to create() when there is no atlas, no context or no cell
// for this storage size. A texture in a cell borrows the page's name and holds a share of the
// atlas, so that the atlas is still there when the destructor gives the cell back. No pixels are
// written yet, and the sizes stay zero until one of the load methods runs.
std::unique_ptr<EAGLTexture> EAGLTexture::createInAtlas(const std::shared_ptr<LMTextureAtlas>& atlas, QSize storage)
{
    if (atlas && QOpenGLContext::currentContext()) {
        const LMTextureAtlas::Cell cell = atlas->allocate(storage);
        if (cell.isValid()) {
            std::unique_ptr<EAGLTexture> texture(new EAGLTexture);
            texture->context_ = QOpenGLContext::currentContext();
            texture->name_ = cell.page;
            texture->atlas_ = atlas;
            texture->cell_ = cell;
            return texture;
        }
    }
    return create();
}

std::unique_ptr<EAGLTexture> EAGLTexture::fromBitmap(EAGLBitmapForTexture& bitmap,
                                                     const std::shared_ptr<LMTextureAtlas>& atlas)
{
    // The cell is requested by storage size, not content size, because loadData() compares the
    // storage with the cell and leaves the atlas when they differ.
    auto texture = createInAtlas(atlas, bitmap.size());
    if (texture) {
        texture->loadBitmap(bitmap, EAGLTexturePixelFormatRGBA8888, bitmap.contentSize());
    }
    return texture;
}

std::unique_ptr<EAGLTexture> EAGLTexture::fromSprite(const LMSprite& sprite, const std::shared_ptr<LMTextureAtlas>& atlas)
{
    const QImage& image = sprite.image();
    auto texture = createInAtlas(atlas, image.size());
    if (!texture) {
        return nullptr;
    }
    const int limit = maximumTextureSide();
    // Storage beyond the limit cannot be uploaded as it is. Just the content is cut out, so that
    // loadImage() scales the picture without its empty margin: content of 6000 x 1500 in storage
    // of 8192 x 2048 becomes 4096 x 1024 under a limit of 4096. Rounding up keeps a partly covered
    // last column or row.
    if (limit > 0 && (image.width() > limit || image.height() > limit)) {
        const QSizeF content = sprite.contentSize();
        texture->loadImage(image.copy(0, 0, static_cast<int>(std::ceil(content.width())),
                                      static_cast<int>(std::ceil(content.height()))));
        return texture;
    }
    texture->loadData(image.constBits(), EAGLTexturePixelFormatRGBA8888, image.size(), sprite.contentSize());
    return texture;
}

std::unique_ptr<EAGLTexture> EAGLTexture::fromString(const QString& text, const QSizeF& constraint,
                                                     const QColor& color, const QFont& font, unsigned /*alignment*/,
                                                     unsigned lineBreakMode, const QColor& shadowColor,
                                                     const QSizeF& shadowOffset, double shadowBlur,
                                                     const std::shared_ptr<LMTextureAtlas>& atlas)
{
    // Checked before the text is measured and painted, since that work would be lost without a
    // context to upload to.
    if (!QOpenGLContext::currentContext()) {
        LMLog(QStringLiteral("cannot construct texture when no OpenGL context is active"));
        return nullptr;
    }
    const auto bitmap =
        bitmapForString(text, constraint, color, font, lineBreakMode, shadowColor, shadowOffset, shadowBlur);
    auto texture = createInAtlas(atlas, bitmap->size());
    if (!texture) {
        return nullptr;
    }
    texture->loadBitmap(*bitmap, EAGLTexturePixelFormatRGBA8888, bitmap->contentSize());
    if (!texture->isInAtlas()) {
        texture->setFilters(GL_LINEAR, GL_NEAREST);
    }
    return texture;
}

std::unique_ptr<EAGLBitmapForTexture> EAGLTexture::bitmapForString(const QString& text, const QSizeF& constraint,
                                                                    const QColor& color, const QFont& font,
                                                                    unsigned lineBreakMode, const QColor& shadowColor,
                                                                    const QSizeF& shadowOffset, double shadowBlur)
{
    const QSizeF t = TextDrawing::sizeWithFont(text, font, constraint, lineBreakMode);
    const double b = shadowBlur;
    const double dx = shadowOffset.width();
    const double dy = shadowOffset.height();
    // The canvas holds the text, the blur margin on both sides and the shadow's offset. Text of 40
    // x 12 with a blur of 2 and an offset of (1, 1) gives 45 x 17: the text starts at (2, 2), and
    // its shadow covers (3, 3) to (43, 15).
    auto bitmap = std::make_unique<EAGLBitmapForTexture>(QSizeF(2 * b + t.width() + dx, 2 * b + t.height() + dy));
    QPainter* painter = bitmap->context();
    const QRectF box(b, b, t.width(), t.height());
    // An invalid colour means no shadow, though the canvas keeps the room for it. The shadow comes
    // first so that the text lies on top.
    if (shadowColor.isValid()) {
        // No blur filter on the raster engine: the shadow is the text drawn once, offset.
        painter->setPen(shadowColor);
        TextDrawing::drawInRect(*painter, text, box.translated(dx, dy), font, lineBreakMode, TextAlignmentCenter);
    }
    painter->setPen(color);
    TextDrawing::drawInRect(*painter, text, box, font, lineBreakMode, TextAlignmentCenter);
    bitmap->image(); // ends the painting
    return bitmap;
}

// A cell goes back to its atlas while the page lives on, since other textures may use it. A name
// of its own is deleted only if the current context made it or shares objects with the one that
// did: in an unrelated context the same number could be another texture.
EAGLTexture::~EAGLTexture()
{
    if (cell_.isValid()) {
        atlas_->release(cell_);
        return;
    }
    if (name_ == 0) {
        return;
    }
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current && (current == context_ || QOpenGLContext::areSharing(current, context_))) {
        glDeleteTextures(1, &name_);
    } else {
        LMLog(QStringLiteral("texture %1 released without its OpenGL context current; its storage is left to the "
                             "context")
                  .arg(name_));
    }
}

void EAGLTexture::loadImage(const QImage& picture)
{
    // With zero sizes drawAtPoint() draws an empty quad, although the pixels uploaded before are
    // still held by OpenGL.
    if (picture.isNull()) {
        contentSize_ = QSizeF(0, 0);
        size_ = QSizeF(0, 0);
        maxS_ = maxT_ = 0;
        return;
    }
    const QImage fitted = fittedToTextureLimit(cgImage(picture));
    const int w = fitted.width();
    const int h = fitted.height();
    // The limit is applied before rounding up to powers of two. A picture of 300 x 200 gets
    // storage of 512 x 256, which makes maxS_ 300 / 512, about 0.586, and maxT_ 200 / 256, about
    // 0.781.
    const int W = static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(w)));
    const int H = static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(h)));
    const bool mask = fitted.format() == QImage::Format_Alpha8;
    QImage storage(W, H, mask ? QImage::Format_Alpha8 : QImage::Format_RGBA8888_Premultiplied);
    // A new QImage holds undefined bytes. Clearing it keeps the margin transparent, so that linear
    // filtering at the picture's edge does not mix in stray colours.
    storage.fill(Qt::transparent);
    {
        QPainter painter(&storage);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, w, h), fitted);
    }
    loadData(storage.constBits(), mask ? EAGLTexturePixelFormatA8 : EAGLTexturePixelFormatRGBA8888, QSize(W, H),
             QSizeF(w, h));
}

void EAGLTexture::loadBitmap(EAGLBitmapForTexture& bitmap, EAGLTexturePixelFormat format, const QSizeF& contentSize)
{
    // Fetching the image ends the painting, so the pixels are final before they are read or
    // copied.
    const QImage& image = bitmap.image();
    const int limit = maximumTextureSide();
    if (limit > 0 && (image.width() > limit || image.height() > limit)) {
        const QImage fitted = fittedToTextureLimit(image.copy(0, 0, static_cast<int>(std::ceil(contentSize.width())),
                                                              static_cast<int>(std::ceil(contentSize.height()))));
        // loadImage() picks the format from the picture itself, so the format argument counts only
        // for the direct upload below.
        loadImage(fitted);
        return;
    }
    loadData(image.constBits(), format, image.size(), contentSize);
}

// The other load methods end here. size is the storage, which data must fill completely in the
// given format; contentSize is the part of it, from the top-left corner, that holds the picture.
void EAGLTexture::loadData(const void* data, int format, const QSize& size, QSizeF contentSize)
{
    // Content larger than its storage would push maxS_ or maxT_ above 1 and make a quad sample
    // outside the picture, in an atlas even from a neighbouring cell. Content 70 wide in storage
    // 64 wide is therefore cut to 64, giving a maxS_ of 1.
    if (contentSize.width() > size.width()) {
        LMLog(QStringLiteral("contentSize.width larger than size.width, correction applied."));
        contentSize.setWidth(size.width());
    }
    if (contentSize.height() > size.height()) {
        LMLog(QStringLiteral("contentSize.height larger than size.height, correction applied."));
        contentSize.setHeight(size.height());
    }
    size_ = QSizeF(size);
    contentSize_ = contentSize;
    maxS_ = size.width() > 0 ? static_cast<float>(contentSize.width() / static_cast<float>(size.width())) : 0.0f;
    maxT_ = size.height() > 0 ? static_cast<float>(contentSize.height() / static_cast<float>(size.height())) : 0.0f;
    if (!QOpenGLContext::currentContext()) {
        LMLog(QStringLiteral("cannot load texture when no OpenGL context is active"));
        return;
    }
    if (cell_.isValid() && (size.width() != cell_.cellSize.width() || size.height() != cell_.cellSize.height())) {
        // Storage of another size than the cell: the texture leaves the atlas.
        atlas_->release(cell_);
        // The cell must be cleared before the new name is set up: while it is valid, setFilters()
        // returns at once and the upload below writes into the page. The old name is dropped
        // without deleting it, because it is the page's.
        atlas_.reset();
        cell_ = {};
        name_ = 0;
        glGenTextures(1, &name_);
        setFilters(GL_LINEAR, GL_NEAREST);
    }
    // The caller's binding and unpack alignment are remembered and put back after the upload, so
    // that loading a texture between two draws does not change what the second one uses.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name_);
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    // Rows of alpha and 5-6-5 data are not padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (cell_.isValid()) {
        const GLenum dataFormat = format == EAGLTexturePixelFormatA8 ? GL_ALPHA : GL_RGBA;
        if (format == EAGLTexturePixelFormatRGBA8888 || format == EAGLTexturePixelFormatA8) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, cell_.origin.x(), cell_.origin.y(), size.width(), size.height(),
                            dataFormat, GL_UNSIGNED_BYTE, data);
        } else if (format == EAGLTexturePixelFormatRGB565) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, cell_.origin.x(), cell_.origin.y(), size.width(), size.height(), GL_RGB,
                            GL_UNSIGNED_SHORT_5_6_5, data);
        }
        // The pixels are already in the cell. -1 matches no case of the switch, whose glTexImage2D
        // calls would replace the storage of the whole page.
        format = -1;
    }
    // A texture of its own gets its level 0 specified anew on each load, so a refill may change
    // the size. The cases differ in the layout of the incoming data, while the stored format stays
    // GL_RGBA8.
    switch (format) {
    case EAGLTexturePixelFormatRGBA8888:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
        break;
    case EAGLTexturePixelFormatRGB565:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     data);
        break;
    case EAGLTexturePixelFormatA8:
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_ALPHA, GL_UNSIGNED_BYTE, data);
        break;
    default:
        break;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glReportErrors();
}

// Maps the picture's fractions of its storage to fractions of the page. A cell of 64 x 64 at (128,
// 0) on a page of 1024 x 1024 with a maxS_ of 0.75 starts at 128 / 1024 = 0.125 and is 0.75 * 64 /
// 1024 = 0.046875 wide.
QRectF EAGLTexture::textureRect() const
{
    if (!cell_.isValid()) {
        return QRectF(0, 0, maxS_, maxT_);
    }
    const double pw = cell_.pageSize.width();
    const double ph = cell_.pageSize.height();
    return QRectF(cell_.origin.x() / pw, cell_.origin.y() / ph, maxS_ * cell_.cellSize.width() / pw,
                  maxT_ * cell_.cellSize.height() / ph);
}

void EAGLTexture::activate() const
{
    glBindTexture(GL_TEXTURE_2D, name_);
}

void EAGLTexture::setFilters(unsigned minFilter, unsigned magFilter)
{
    if (cell_.isValid()) {
        return; // a shared page keeps the page's filters
    }
    // Filters belong to the bound texture, so this one is bound first, and it stays bound on
    // return.
    activate();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
}

void EAGLTexture::drawAtPoint(const QPointF& point) const
{
    const QSizeF d = displaySize();
    drawInRect(QRectF(point, d));
}

void EAGLTexture::drawInRect(const QRectF& rect) const
{
    // drawQuad() hands its coordinates to OpenGL unchanged, so for a texture in an atlas they must
    // come from textureRect(), as here, and not from maxS() and maxT().
    const QRectF r = textureRect();
    drawQuad(static_cast<float>(rect.x()), static_cast<float>(rect.y()), static_cast<float>(rect.width()),
             static_cast<float>(rect.height()), static_cast<float>(r.left()), static_cast<float>(r.top()),
             static_cast<float>(r.left() + r.width()), static_cast<float>(r.top() + r.height()));
}

void EAGLTexture::drawQuad(float x, float y, float w, float h, float s0, float t0, float s1, float t1) const
{
    // Corners in strip order: top-left, bottom-left, top-right, bottom-right. The coordinates
    // below must keep the same order, or the picture comes out twisted.
    const float v[] = {x, y, x, y + h, x + w, y, x + w, y + h};
    const float tc[] = {s0, t0, s0, t1, s1, t0, s1, t1};
    activate();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The arrays live on the stack, which works because glDrawArrays() has read them by the time
    // it returns. No buffer may be bound to GL_ARRAY_BUFFER here, as the pointers would then be
    // taken for offsets into it.
    glVertexPointer(2, GL_FLOAT, 0, v);
    glTexCoordPointer(2, GL_FLOAT, 0, tc);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace lumora
