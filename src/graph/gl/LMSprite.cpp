/*
 * Builds the two kinds of sprite: a bitmap keeps its content size apart from its storage and may
 * carry a scale, while a picture is all content at scale 1.
 */
#include "graph/gl/LMSprite.h"

#include "graph/gl/EAGLBitmapForTexture.h"

namespace lumora {

// A scale of zero or less, or NaN, becomes 1, because displaySize() divides by it.
LMSprite::LMSprite(Kind kind, QImage image, QSizeF contentSize, double contentScaleFactor)
    : kind_(kind)
    , image_(std::move(image))
    , contentSize_(contentSize)
    , contentScaleFactor_(contentScaleFactor > 0 ? contentScaleFactor : 1.0)
{
}

std::shared_ptr<const LMSprite> LMSprite::fromBitmap(EAGLBitmapForTexture& bitmap, double contentScaleFactor)
{
    return std::make_shared<const LMSprite>(Kind::Bitmap, bitmap.image(), bitmap.contentSize(), contentScaleFactor);
}

std::shared_ptr<const LMSprite> LMSprite::fromPicture(const QImage& picture)
{
    if (picture.isNull()) {
        return nullptr;
    }
    return std::make_shared<const LMSprite>(Kind::Picture, picture, QSizeF(picture.size()), 1.0);
}

} // namespace lumora
