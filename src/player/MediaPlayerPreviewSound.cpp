#include "player/MediaPlayerPreviewSound.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace lumora {

namespace {

// The preview as a file that exists only in memory (an anonymous memory file). Qt 6.4's
// GStreamer player reads a file by itself and seeks in it reliably; fed from a QIODevice it
// now and then ends the media at once when it is sought. Answers -1 when none can be made.
int memoryFileWith(const QByteArray& data)
{
    const int fd = ::memfd_create("lumora-preview", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        written += n;
    }
    return fd;
}

} // namespace

MediaPlayerPreviewSound::MediaPlayerPreviewSound(const QByteArray& data)
    : data_(data)
    , memoryFile_(memoryFileWith(data))
    , context_(std::make_unique<QObject>())
{
    makePlayer();
}

MediaPlayerPreviewSound::~MediaPlayerPreviewSound()
{
    context_.reset();
    dropPlayer();
    if (memoryFile_ >= 0) {
        ::close(memoryFile_);
    }
}

void MediaPlayerPreviewSound::makePlayer()
{
    player_ = new QMediaPlayer();
    output_ = new QAudioOutput(player_);
    output_->setVolume(volume_);
    player_->setAudioOutput(output_);
    QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, context_.get(),
                     [this](QMediaPlayer::MediaStatus status) { mediaStatusChanged(int(status)); });
    QObject::connect(player_, &QMediaPlayer::errorOccurred, context_.get(),
                     [this](QMediaPlayer::Error, const QString& text) { fail(text); });
    // Each player opens the memory file by a name of its own, valid as long as that player is.
    const int fd = memoryFile_ >= 0 ? ::fcntl(memoryFile_, F_DUPFD_CLOEXEC, 0) : -1;
    if (fd >= 0) {
        QObject::connect(player_, &QObject::destroyed, [fd] { ::close(fd); });
        player_->setSource(QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(fd)));
        return;
    }
    auto* buffer = new QBuffer(player_);
    buffer->setData(data_);
    buffer->open(QIODevice::ReadOnly);
    // The name only hints at the container; the bytes come from the buffer.
    player_->setSourceDevice(buffer, QUrl(QStringLiteral("preview.m4a")));
}

void MediaPlayerPreviewSound::dropPlayer()
{
    if (player_) {
        QObject::disconnect(player_, nullptr, context_.get(), nullptr);
        player_->stop();
        // The sound may be dropped from inside one of the player's own signals.
        player_->deleteLater();
        player_ = nullptr;
        output_ = nullptr;
    }
}

bool MediaPlayerPreviewSound::looksLikeSound(const QByteArray& data)
{
    if (data.size() < 12) {
        return false;
    }
    const auto byte = [&](int i) { return static_cast<unsigned char>(data.at(i)); };
    return data.mid(4, 4) == "ftyp"                       // MPEG-4
        || (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0)  // ADTS AAC, MPEG audio
        || data.startsWith("ID3") || data.startsWith("OggS") || data.startsWith("fLaC")
        || (data.startsWith("RIFF") && data.mid(8, 4) == "WAVE");
}

bool MediaPlayerPreviewSound::play()
{
    if (!player_ || failed_) {
        return false;
    }
    if (started_) {
        // Played again: from the beginning, with a new player.
        dropPlayer();
        makePlayer();
    }
    pendingPositionMs_ = -1;
    playWhenSought_ = false;
    started_ = true;
    player_->play();
    return true;
}

void MediaPlayerPreviewSound::pause()
{
    playWhenSought_ = false;
    if (player_ && started_) {
        player_->pause();
    }
}

void MediaPlayerPreviewSound::resume()
{
    if (!player_ || failed_) {
        return;
    }
    if (pendingPositionMs_ >= 0) {
        // Plays once the new player has been sought.
        playWhenSought_ = true;
        return;
    }
    started_ = true;
    player_->play();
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
    seekTo(ms);
}

void MediaPlayerPreviewSound::seekTo(qint64 ms)
{
    if (!started_) {
        player_->setPosition(ms);
        return;
    }
    // Sought once it has started, Qt 6.4's GStreamer player now and then plays on in silence
    // to the end. A new player starts where it is asked to: sought before it plays.
    const bool playing = player_->playbackState() == QMediaPlayer::PlayingState;
    dropPlayer();
    makePlayer();
    pendingPositionMs_ = ms;
    playWhenSought_ = playing;
    started_ = false;
}

void MediaPlayerPreviewSound::setVolume(float volume)
{
    volume_ = volume;
    output_->setVolume(volume);
}

void MediaPlayerPreviewSound::applyPendingPosition()
{
    if (pendingPositionMs_ < 0 || !player_ || player_->duration() <= 0) {
        return;
    }
    const qint64 ms = pendingPositionMs_;
    pendingPositionMs_ = -1;
    if (started_) {
        seekTo(ms);
        return;
    }
    player_->setPosition(ms);
    if (playWhenSought_) {
        playWhenSought_ = false;
        started_ = true;
        player_->play();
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
        // Not from inside the player's own signal: a seek or a start there may be lost.
        QTimer::singleShot(0, context_.get(), [this] { applyPendingPosition(); });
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
