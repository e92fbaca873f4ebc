#pragma once

#include "player/PreviewSound.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class QAudioOutput;
class QBuffer;
class QMediaPlayer;

namespace lumora {

// A preview played from memory with Qt Multimedia into the default audio output.
class MediaPlayerPreviewSound : public PreviewSound {
public:
    explicit MediaPlayerPreviewSound(const QByteArray& data);
    ~MediaPlayerPreviewSound() override;

    // Whether the bytes look like a sound file at all (MPEG-4, ADTS AAC, MP3, Ogg, WAVE, FLAC).
    static bool looksLikeSound(const QByteArray& data);

    bool play() override;
    void pause() override;
    void resume() override;
    double duration() const override;
    double currentTime() const override;
    void setCurrentTime(double seconds) override;
    float volume() const override { return volume_; }
    void setVolume(float volume) override;

private:
    void mediaStatusChanged(int status);
    void fail(const QString& reason);
    void applyPendingPosition();

    // Receives the player's signals and the deferred reports; gone with the sound, so that
    // nothing reaches a sound that was dropped.
    std::unique_ptr<QObject> context_;
    // The player owns the output and the buffer; it is deleted from the event loop, since the
    // sound may be dropped from inside one of the player's own signals.
    QPointer<QMediaPlayer> player_;
    QAudioOutput* output_ = nullptr;
    QBuffer* buffer_ = nullptr;
    float volume_ = 1.0f;
    qint64 pendingPositionMs_ = -1;
    bool failed_ = false;
};

} // namespace lumora
