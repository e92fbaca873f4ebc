#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "graph/gl/LMTextureAtlas.h"

#include <memory>

class QOpenGLContext;

namespace lumora {

class EAGLBitmapForTexture;
class LMSprite;

enum EAGLTexturePixelFormat : int {
    EAGLTexturePixelFormatRGBA8888 = 0,
    EAGLTexturePixelFormatRGB565 = 1,
    EAGLTexturePixelFormatA8 = 2,
};

// An OpenGL texture whose storage has power-of-two sides and whose picture fills its top-left
// part; texture coordinate (0, 0) is the picture's top-left corner and (maxS, maxT) its
// bottom-right one. Made, filled, drawn and destroyed with the map's context current, which
// means under EAGLView's context lock; made anywhere else it logs and yields nothing.
class EAGLTexture {
public:
    ~EAGLTexture();
    EAGLTexture(const EAGLTexture&) = delete;
    EAGLTexture& operator=(const EAGLTexture&) = delete;

    // An empty texture; nullptr (logged) without a current context or when OpenGL fails.
    static std::unique_ptr<EAGLTexture> create();
    static std::unique_ptr<EAGLTexture> fromImage(const QImage& picture);
    // With an atlas, the texture takes a cell of a shared page when one suits its storage
    // size; its sizes and coordinates stay those of a texture of its own.
    static std::unique_ptr<EAGLTexture> fromBitmap(EAGLBitmapForTexture& bitmap,
                                                   const std::shared_ptr<LMTextureAtlas>& atlas = nullptr);
    // A bitmap sprite's storage, loaded as it is (LMSprite::Kind::Bitmap).
    static std::unique_ptr<EAGLTexture> fromSprite(const LMSprite& sprite,
                                                   const std::shared_ptr<LMTextureAtlas>& atlas = nullptr);
    // The text rendered in the constraint box; texts are always centred.
    static std::unique_ptr<EAGLTexture> fromString(const QString& text, const QSizeF& constraint, const QColor& color,
                                                   const QFont& font, unsigned alignment, unsigned lineBreakMode,
                                                   const QColor& shadowColor, const QSizeF& shadowOffset,
                                                   double shadowBlur,
                                                   const std::shared_ptr<LMTextureAtlas>& atlas = nullptr);
    // The bitmap fromString() uploads.
    static std::unique_ptr<EAGLBitmapForTexture> bitmapForString(const QString& text, const QSizeF& constraint,
                                                                  const QColor& color, const QFont& font,
                                                                  unsigned lineBreakMode, const QColor& shadowColor,
                                                                  const QSizeF& shadowOffset, double shadowBlur);

    // (Re)fill the texture. A null picture leaves it with zero sizes. A picture beyond the
    // largest texture OpenGL allows is scaled down to fit.
    void loadImage(const QImage& picture);
    void loadBitmap(EAGLBitmapForTexture& bitmap, EAGLTexturePixelFormat format, const QSizeF& contentSize);
    void loadData(const void* data, int format, const QSize& size, QSizeF contentSize);

    void activate() const;
    void setFilters(unsigned minFilter, unsigned magFilter);

    // A quad of displaySize with its top-left corner at the point; the caller enables texturing
    // and sets the colour.
    void drawAtPoint(const QPointF& point) const;
    void drawInRect(const QRectF& rect) const;
    // The quad (x, y, w, h) textured with the coordinates s0..s1, t0..t1 of this texture.
    void drawQuad(float x, float y, float w, float h, float s0, float t0, float s1, float t1) const;

    QSizeF contentSize() const { return contentSize_; }
    QSizeF size() const { return size_; }
    double contentScaleFactor() const { return contentScaleFactor_; }
    QSizeF displaySize() const { return contentSize_ / contentScaleFactor_; }
    float maxS() const { return maxS_; }
    float maxT() const { return maxT_; }
    // The OpenGL texture holding the picture (a shared page for a texture in an atlas).
    unsigned textureName() const { return name_; }
    // The picture's texture coordinates in that texture: (0, 0, maxS, maxT) for a texture of
    // its own.
    QRectF textureRect() const;
    bool isInAtlas() const { return cell_.isValid(); }

    // The largest side the current context accepts (0 without one).
    static int maximumTextureSide();

private:
    EAGLTexture() = default;
    static std::unique_ptr<EAGLTexture> createInAtlas(const std::shared_ptr<LMTextureAtlas>& atlas, QSize storage);

    unsigned name_ = 0;
    QOpenGLContext* context_ = nullptr;
    QSizeF contentSize_{0, 0};
    QSizeF size_{0, 0};
    double contentScaleFactor_ = 1.0;
    float maxS_ = 0;
    float maxT_ = 0;
    std::shared_ptr<LMTextureAtlas> atlas_;
    LMTextureAtlas::Cell cell_;
};

} // namespace lumora
