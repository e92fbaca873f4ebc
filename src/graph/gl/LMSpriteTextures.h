#pragma once

#include "graph/gl/LMSprite.h"

#include <memory>
#include <unordered_map>

namespace lumora {

class EAGLTexture;
class LMTextureAtlas;

// The textures of the sprites a GL painter draws: made the first time a sprite is drawn,
// bitmaps in cells of shared pages, and deleted once their sprite is gone. Used only with the
// painter's context current.
class LMSpriteTextures {
public:
    LMSpriteTextures();
    ~LMSpriteTextures();
    LMSpriteTextures(const LMSpriteTextures&) = delete;
    LMSpriteTextures& operator=(const LMSpriteTextures&) = delete;

    // The sprite's texture; nullptr when OpenGL cannot make one.
    const EAGLTexture* textureFor(const LMSpritePtr& sprite);
    // Deletes the textures whose sprites nobody holds any more.
    void collect();
    int count() const { return static_cast<int>(textures_.size()); }

private:
    struct Entry {
        std::weak_ptr<const LMSprite> sprite;
        std::unique_ptr<EAGLTexture> texture;
    };

    std::shared_ptr<LMTextureAtlas> atlas_;
    std::unordered_map<const LMSprite*, Entry> textures_;
};

} // namespace lumora
