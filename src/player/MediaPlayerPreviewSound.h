#pragma once

#include "player/PreviewSound.h"

#include <QByteArray>
#include <QObject>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace lumora {

// A preview played from memory with Qt Multimedia (QMediaPlayer and QAudioOutput) into the
// default audio output. The bytes are handed to the player as an anonymous memory file, never
// written to disk. A seek once playback has begun starts a new player at the new place.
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
    void makePlayer();
    void dropPlayer();
    void mediaStatusChanged(int status);
    void fail(const QString& reason);
    void applyPendingPosition();
    void seekTo(qint64 ms);

    QByteArray data_;
    // The preview as an anonymous memory file; -1 when none could be made (then a buffer
    // feeds the player).
    int memoryFile_ = -1;
    // Receives the player's signals and the deferred reports; gone with the sound, so that
    // nothing reaches a sound that was dropped.
    std::unique_ptr<QObject> context_;
    // The player owns its output; it is deleted from the event loop.
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    float volume_ = 1.0f;
    qint64 pendingPositionMs_ = -1;
    // Whether the current player was told to play; a player made for a seek plays once sought.
    bool started_ = false;
    bool playWhenSought_ = false;
    bool failed_ = false;
};

} // namespace lumora
