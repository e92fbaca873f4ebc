#include "graph/gl/LMSpriteTextures.h"

#include "graph/gl/EAGLTexture.h"
#include "graph/gl/LMTextureAtlas.h"

namespace lumora {

LMSpriteTextures::LMSpriteTextures()
    : atlas_(std::make_shared<LMTextureAtlas>())
{
}

LMSpriteTextures::~LMSpriteTextures()
{
    // The textures go before the atlas whose cells they hold.
    textures_.clear();
}

const EAGLTexture* LMSpriteTextures::textureFor(const LMSpritePtr& sprite)
{
    if (!sprite) {
        return nullptr;
    }
    auto found = textures_.find(sprite.get());
    // An entry of a sprite that went, at an address a new sprite now has, is not this one's.
    if (found != textures_.end() && found->second.sprite.lock() == sprite) {
        return found->second.texture.get();
    }
    std::unique_ptr<EAGLTexture> texture = sprite->kind() == LMSprite::Kind::Bitmap
                                               ? EAGLTexture::fromSprite(*sprite, atlas_)
                                               : EAGLTexture::fromImage(sprite->image());
    const EAGLTexture* made = texture.get();
    textures_[sprite.get()] = Entry{sprite, std::move(texture)};
    return made;
}

void LMSpriteTextures::collect()
{
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.sprite.expired()) {
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace lumora
