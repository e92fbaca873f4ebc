#pragma once

#include "player/PreviewSound.h"

#include <QByteArray>

#include <memory>

namespace lumora {

// Makes the sounds that tracks play their previews with: Qt Multimedia into the default audio
// output, unless a test installs its own factory.
class PreviewSoundFactory {
public:
    virtual ~PreviewSoundFactory();

    // A sound over the preview's bytes (shared, not copied); nothing when the bytes cannot be
    // a sound at all.
    virtual std::unique_ptr<PreviewSound> soundWithData(const QByteArray& data) = 0;

    static PreviewSoundFactory& shared();
    // Installs a factory the caller keeps alive; nullptr restores the Qt Multimedia one.
    static void setShared(PreviewSoundFactory* factory);
};

} // namespace lumora
