// Previews played from memory by Qt Multimedia into the sound server's default output (the
// test session's null sink), the way tracks play them.

#include "player/MediaPlayerPreviewSound.h"
#include "player/PreviewSoundFactory.h"
#include "support/NullSinkRecorder.h"
#include "support/SoundServerLock.h"
#include "support/Wait.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumora {
namespace {

// A few seconds of a tone as AAC-LC in MPEG-4, made by ffmpeg.
QByteArray aacTone(double seconds, int frequency)
{
    // The folder and the file in it are deleted when the function returns, so the bytes are read
    // into memory before that.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tone.m4a"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=22050").arg(frequency).arg(seconds),
                                            QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("64k"),
                                            QStringLiteral("-movflags"), QStringLiteral("+faststart"), path});
    // Covers ffmpeg missing, hanging for over a minute and reporting an error. All of them give an
    // empty array, which the caller has to check.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(MediaPlayerPreviewSound, PlaysFromMemoryPausesSeeksAndEnds)
{
    const QByteArray data = aacTone(3.0, 660);
    ASSERT_FALSE(data.isEmpty());
    // Taken after the encoding, so the sound server is not held while ffmpeg runs. The lock lasts
    // to the end of the test, and the recorder, declared later, is destroyed before it.
    const test::SoundServerLock sink;
    ASSERT_TRUE(sink.isHeld());
    test::NullSinkRecorder recorder;
    ASSERT_TRUE(recorder.start());

    std::unique_ptr<PreviewSound> sound = PreviewSoundFactory::shared().soundWithData(data);
    ASSERT_TRUE(sound);
    int finished = 0;
    QString failure;
    sound->setCallbacks([&] { ++finished; }, [&](const QString& reason) { failure = reason; });
    sound->setVolume(0.8f);
    ASSERT_TRUE(sound->play());
    // Playback starts asynchronously: length and position are known only once the event loop has
    // run, so both are awaited before anything is measured.
    ASSERT_TRUE(test::waitUntil([&] { return sound->duration() > 0.0 && sound->currentTime() > 0.3; }, 15000)) << failure.toStdString();
    // AAC stores whole frames of 1024 samples, about 0.046 s at 22050 Hz, so the length can exceed
    // 3 s slightly; 0.1 s allows for two frames.
    EXPECT_NEAR(sound->duration(), 3.0, 0.1);
    EXPECT_FLOAT_EQ(sound->volume(), 0.8f);

    sound->pause();
    const double held = sound->currentTime();
    test::spin(300);
    // A sound that kept running would have moved about 0.3 s, well beyond this tolerance.
    EXPECT_NEAR(sound->currentTime(), held, 0.05);
    sound->resume();
    // Leaves about half a second to play, so the end is reached by playing and not by the seek
    // itself.
    sound->setCurrentTime(2.5);
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }, 15000));
    EXPECT_TRUE(failure.isEmpty());

    recorder.read();
    recorder.stop();
    // Something clearly above silence reached the sink.
    EXPECT_GT(recorder.level(0.0, recorder.seconds()), 500.0);
}

TEST(MediaPlayerPreviewSound, BytesThatAreNoSoundGiveNone)
{
    EXPECT_FALSE(PreviewSoundFactory::shared().soundWithData(QByteArray()));
    EXPECT_FALSE(PreviewSoundFactory::shared().soundWithData(QByteArray("<html>not found</html>")));

    // An MPEG-4 head over bytes that decode to nothing: the sound says so once it tries.
    QByteArray broken = aacTone(1.0, 440).left(64);
    broken += QByteArray(4096, 'x');
    std::unique_ptr<PreviewSound> sound = PreviewSoundFactory::shared().soundWithData(broken);
    // The factory accepts these bytes, so a non-null sound does not promise that it can be played.
    ASSERT_TRUE(sound);
    QString failure;
    int finished = 0;
    sound->setCallbacks([&] { ++finished; }, [&](const QString& reason) { failure = reason; });
    sound->play();
    EXPECT_TRUE(test::waitUntil([&] { return !failure.isEmpty(); }, 15000));
    // A sound reports either an end or a failure: the failed one must not count as finished too.
    EXPECT_EQ(finished, 0);
}

} // namespace
} // namespace lumora
