#include "player/MediaPlayerPreviewSound.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QTimer>

#include <cmath>

namespace lumora {

MediaPlayerPreviewSound::MediaPlayerPreviewSound(const QByteArray& data)
    : context_(std::make_unique<QObject>())
    , player_(new QMediaPlayer())
    , output_(new QAudioOutput(player_))
    , buffer_(new QBuffer(player_))
{
    buffer_->setData(data);
    buffer_->open(QIODevice::ReadOnly);
    output_->setVolume(volume_);
    player_->setAudioOutput(output_);
    QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, context_.get(),
                     [this](QMediaPlayer::MediaStatus status) { mediaStatusChanged(int(status)); });
    QObject::connect(player_, &QMediaPlayer::errorOccurred, context_.get(),
                     [this](QMediaPlayer::Error, const QString& text) { fail(text); });
    // The name only hints at the container; the bytes come from the buffer.
    player_->setSourceDevice(buffer_, QUrl(QStringLiteral("preview.m4a")));
}

MediaPlayerPreviewSound::~MediaPlayerPreviewSound()
{
    context_.reset();
    if (player_) {
        player_->stop();
        player_->deleteLater();
    }
}

bool MediaPlayerPreviewSound::looksLikeSound(const QByteArray& data)
{
    if (data.size() < 12) {
        return false;
    }
    const auto byte = [&](int i) { return static_cast<unsigned char>(data.at(i)); };
    return data.mid(4, 4) == "ftyp"                       // MPEG-4
        || (byte(0) == 0xFF && (byte(1) & 0xF0) == 0xF0)  // ADTS AAC or MPEG audio
        || (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0)  // MPEG audio
        || data.startsWith("ID3") || data.startsWith("OggS") || data.startsWith("fLaC")
        || (data.startsWith("RIFF") && data.mid(8, 4) == "WAVE");
}

bool MediaPlayerPreviewSound::play()
{
    if (!player_ || failed_) {
        return false;
    }
    player_->setPosition(0);
    player_->play();
    return true;
}

void MediaPlayerPreviewSound::pause()
{
    if (player_) {
        player_->pause();
    }
}

void MediaPlayerPreviewSound::resume()
{
    if (player_ && !failed_) {
        player_->play();
    }
}

double MediaPlayerPreviewSound::duration() const
{
    return player_ ? double(player_->duration()) / 1000.0 : 0.0;
}

double MediaPlayerPreviewSound::currentTime() const
{
    if (!player_) {
        return 0.0;
    }
    if (pendingPositionMs_ >= 0) {
        return double(pendingPositionMs_) / 1000.0;
    }
    return double(player_->position()) / 1000.0;
}

void MediaPlayerPreviewSound::setCurrentTime(double seconds)
{
    if (!player_) {
        return;
    }
    const qint64 ms = std::isfinite(seconds) && seconds > 0.0 ? qint64(std::llround(seconds * 1000.0)) : 0;
    // Until the media is loaded a seek would be lost; it is applied once the length is known.
    if (player_->duration() <= 0) {
        pendingPositionMs_ = ms;
        return;
    }
    pendingPositionMs_ = -1;
    player_->setPosition(ms);
}

void MediaPlayerPreviewSound::setVolume(float volume)
{
    volume_ = volume;
    output_->setVolume(volume);
}

void MediaPlayerPreviewSound::applyPendingPosition()
{
    if (pendingPositionMs_ >= 0 && player_ && player_->duration() > 0) {
        const qint64 ms = pendingPositionMs_;
        pendingPositionMs_ = -1;
        player_->setPosition(ms);
    }
}

void MediaPlayerPreviewSound::fail(const QString& reason)
{
    if (failed_) {
        return;
    }
    failed_ = true;
    QTimer::singleShot(0, context_.get(), [this, reason] { reportFailed(reason); });
}

void MediaPlayerPreviewSound::mediaStatusChanged(int status)
{
    switch (QMediaPlayer::MediaStatus(status)) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        applyPendingPosition();
        break;
    case QMediaPlayer::EndOfMedia:
        // Told from the event loop: the listener may drop this sound at once.
        QTimer::singleShot(0, context_.get(), [this] { reportFinished(); });
        break;
    case QMediaPlayer::InvalidMedia:
        fail(QStringLiteral("The preview is not a sound that can be played"));
        break;
    default:
        break;
    }
}

} // namespace lumora
