/*
 * Turns preview bytes into sounds played by Qt Multimedia, unless another factory, which stays the
 * caller's property, has been installed.
 */
#include "player/PreviewSoundFactory.h"

#include "player/MediaPlayerPreviewSound.h"

namespace lumora {

namespace {

class MediaPlayerSoundFactory : public PreviewSoundFactory {
public:
    std::unique_ptr<PreviewSound> soundWithData(const QByteArray& data) override
    {
        // Bytes that do not look like sound end here, before a player is built, so callers must
        // check for nullptr.
        if (!MediaPlayerPreviewSound::looksLikeSound(data)) {
            return nullptr;
        }
        return std::make_unique<MediaPlayerPreviewSound>(data);
    }
};

PreviewSoundFactory* installedFactory = nullptr;

} // namespace

PreviewSoundFactory::~PreviewSoundFactory() = default;

PreviewSoundFactory& PreviewSoundFactory::shared()
{
    static MediaPlayerSoundFactory mediaPlayerFactory;
    return installedFactory ? *installedFactory : mediaPlayerFactory;
}

void PreviewSoundFactory::setShared(PreviewSoundFactory* factory)
{
    installedFactory = factory;
}

} // namespace lumora
