#include "graph/gl/EAGLTexture.h"

#include "graph/gl/EAGLBitmapForTexture.h"
#include "graph/gl/GLDrawing.h"
#include "graph/gl/GLErrors.h"
#include "graph/gl/TextDrawing.h"
#include "platform/Log.h"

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
    glDrainErrors();
    std::unique_ptr<EAGLTexture> texture(new EAGLTexture);
    texture->context_ = context;
    glGenTextures(1, &texture->name_);
    if (glReportErrors() || texture->name_ == 0) {
        texture->name_ = 0;
        return nullptr;
    }
    texture->setFilters(GL_LINEAR, GL_NEAREST);
    if (glReportErrors()) {
        return nullptr;
    }
    return texture;
}

std::unique_ptr<EAGLTexture> EAGLTexture::fromImage(const QImage& picture)
{
    auto texture = create();
    if (texture) {
        texture->loadImage(picture);
    }
    return texture;
}

std::unique_ptr<EAGLTexture> EAGLTexture::fromBitmap(EAGLBitmapForTexture& bitmap)
{
    auto texture = create();
    if (texture) {
        texture->loadBitmap(bitmap, EAGLTexturePixelFormatRGBA8888, bitmap.contentSize());
    }
    return texture;
}

std::unique_ptr<EAGLTexture> EAGLTexture::fromString(const QString& text, const QSizeF& constraint,
                                                     const QColor& color, const QFont& font, unsigned /*alignment*/,
                                                     unsigned lineBreakMode, const QColor& shadowColor,
                                                     const QSizeF& shadowOffset, double shadowBlur)
{
    auto texture = create();
    if (!texture) {
        return nullptr;
    }
    const QSizeF t = TextDrawing::sizeWithFont(text, font, constraint, lineBreakMode);
    const double b = shadowBlur;
    const double dx = shadowOffset.width();
    const double dy = shadowOffset.height();
    EAGLBitmapForTexture bitmap(QSizeF(2 * b + t.width() + dx, 2 * b + t.height() + dy));
    QPainter* painter = bitmap.context();
    const QRectF box(b, b, t.width(), t.height());
    if (shadowColor.isValid()) {
        // No blur filter on the raster engine: the shadow is the text drawn once, offset.
        painter->setPen(shadowColor);
        TextDrawing::drawInRect(*painter, text, box.translated(dx, dy), font, lineBreakMode, TextAlignmentCenter);
    }
    painter->setPen(color);
    TextDrawing::drawInRect(*painter, text, box, font, lineBreakMode, TextAlignmentCenter);
    texture->loadBitmap(bitmap, EAGLTexturePixelFormatRGBA8888, bitmap.contentSize());
    texture->setFilters(GL_LINEAR, GL_NEAREST);
    return texture;
}

EAGLTexture::~EAGLTexture()
{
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
    if (picture.isNull()) {
        contentSize_ = QSizeF(0, 0);
        size_ = QSizeF(0, 0);
        maxS_ = maxT_ = 0;
        return;
    }
    const QImage fitted = fittedToTextureLimit(picture);
    const int w = fitted.width();
    const int h = fitted.height();
    const int W = static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(w)));
    const int H = static_cast<int>(nextPowerOfTwo(static_cast<uint32_t>(h)));
    const bool mask = fitted.format() == QImage::Format_Alpha8;
    QImage storage(W, H, mask ? QImage::Format_Alpha8 : QImage::Format_RGBA8888_Premultiplied);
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
    const QImage& image = bitmap.image();
    const int limit = maximumTextureSide();
    if (limit > 0 && (image.width() > limit || image.height() > limit)) {
        const QImage fitted = fittedToTextureLimit(image.copy(0, 0, static_cast<int>(std::ceil(contentSize.width())),
                                                              static_cast<int>(std::ceil(contentSize.height()))));
        loadImage(fitted);
        return;
    }
    loadData(image.constBits(), format, image.size(), contentSize);
}

void EAGLTexture::loadData(const void* data, int format, const QSize& size, QSizeF contentSize)
{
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
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name_);
    GLint previousAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    // Rows of alpha and 5-6-5 data are not padded to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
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

void EAGLTexture::activate() const
{
    glBindTexture(GL_TEXTURE_2D, name_);
}

void EAGLTexture::setFilters(unsigned minFilter, unsigned magFilter)
{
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
    const float x = static_cast<float>(rect.x());
    const float y = static_cast<float>(rect.y());
    const float w = static_cast<float>(rect.width());
    const float h = static_cast<float>(rect.height());
    const float v[] = {x, y, x, y + h, x + w, y, x + w, y + h};
    const float tc[] = {0, 0, 0, maxT_, maxS_, 0, maxS_, maxT_};
    activate();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, v);
    glTexCoordPointer(2, GL_FLOAT, 0, tc);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace lumora
