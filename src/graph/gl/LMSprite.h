#pragma once

#include <QImage>
#include <QSizeF>

#include <memory>

namespace lumora {

class EAGLBitmapForTexture;

// A picture the map draws again and again at different places: a node's body, its label, the
// background. It is drawn once with QPainter (under the map's lock, since that drawing reads
// the node's look) and never changes afterwards, so the painters can draw it on another
// thread without a lock; each painter keeps its own form of it (a texture, a scaled copy),
// found again by the sprite's identity.
class LMSprite {
public:
    enum class Kind {
        // Premultiplied RGBA in power-of-two storage, the picture in its top-left corner: what
        // a texture is loaded from as it is.
        Bitmap,
        // Any picture, drawn over a rectangle (the background).
        Picture,
    };

    static std::shared_ptr<const LMSprite> fromBitmap(EAGLBitmapForTexture& bitmap, double contentScaleFactor = 1.0);
    static std::shared_ptr<const LMSprite> fromPicture(const QImage& picture);

    Kind kind() const { return kind_; }
    const QImage& image() const { return image_; }
    // The part of the image the picture covers, in pixels.
    QSizeF contentSize() const { return contentSize_; }
    // The picture's size in drawing units.
    QSizeF displaySize() const { return contentSize_ / contentScaleFactor_; }

    LMSprite(Kind kind, QImage image, QSizeF contentSize, double contentScaleFactor);

private:
    Kind kind_;
    QImage image_;
    QSizeF contentSize_;
    double contentScaleFactor_;
};

using LMSpritePtr = std::shared_ptr<const LMSprite>;

} // namespace lumora
