/*
 * Serves a track's preview from a file in the cache folder, or has ffmpeg encode the synthesised
 * melody into that file first. A request that finds no file joins the track's list in waiting_,
 * and the first in the list starts the process. Success and failure both end in finished(), which
 * answers the whole list. The file is named by the track alone, so a track must keep the same
 * melodySeed: another seed does not change a file already made.
 */
#include "local-services/PreviewEncoder.h"

#include "local-services/PreviewSynthesizer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace lumora::services {

PreviewEncoder::PreviewEncoder(QString cacheFolder, QObject* parent)
    : QObject(parent)
    , cacheFolder_(std::move(cacheFolder))
{
}

PreviewEncoder::~PreviewEncoder() = default;

QString PreviewEncoder::defaultCacheFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("lumora-local-services/previews"));
}

QString PreviewEncoder::pathFor(qint64 trackId) const
{
    return QDir(cacheFolder_).filePath(QStringLiteral("%1.m4a").arg(trackId));
}

void PreviewEncoder::preview(qint64 trackId, quint64 melodySeed, Completion completion)
{
    QFile cached(pathFor(trackId));
    if (cached.open(QIODevice::ReadOnly)) {
        QByteArray file = cached.readAll();
        // Goes through the event loop so that the completion does not run before preview() has
        // returned. With this as the context, the call is dropped if the encoder is destroyed
        // first.
        QTimer::singleShot(0, this, [file, completion] { completion(file, QString()); });
        return;
    }
    // Looked up before the append, because waiting_[trackId] creates the very entry that marks an
    // encoding as under way.
    const bool running = waiting_.contains(trackId);
    waiting_[trackId].append(std::move(completion));
    if (running) {
        return;
    }
    if (!QDir().mkpath(cacheFolder_)) {
        QTimer::singleShot(0, this, [this, trackId] { finished(trackId, QStringLiteral("cannot make the cache folder")); });
        return;
    }
    // ffmpeg writes beside the final file, so a half-written preview is not taken for a cached
    // one.
    const QString part = pathFor(trackId) + QStringLiteral(".part.m4a");
    auto* ffmpeg = new QProcess(this);
    ffmpeg->setProgram(QStringLiteral("ffmpeg"));
    ffmpeg->setArguments({QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                          QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QString::number(PreviewSynthesizer::SampleRate),
                          QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-i"), QStringLiteral("pipe:0"),
                          QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-profile:a"), QStringLiteral("aac_low"),
                          QStringLiteral("-b:a"), QStringLiteral("64k"), QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                          QStringLiteral("-f"), QStringLiteral("mp4"), part});
    ffmpeg->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(ffmpeg, &QProcess::errorOccurred, this, [this, ffmpeg, trackId](QProcess::ProcessError error) {
        // A process that fails to start emits no finished signal, so it is answered here. A crash
        // emits both signals and is left to the handler below, so that the list is answered once.
        if (error == QProcess::FailedToStart) {
            ffmpeg->deleteLater();
            finished(trackId, QStringLiteral("ffmpeg did not start"));
        }
    });
    connect(ffmpeg, &QProcess::finished, this, [this, ffmpeg, trackId, part](int code, QProcess::ExitStatus status) {
        ffmpeg->deleteLater();
        if (status != QProcess::NormalExit || code != 0) {
            QFile::remove(part);
            finished(trackId, QStringLiteral("ffmpeg failed with code %1").arg(code));
            return;
        }
        // QFile::rename does not overwrite, so a file already there has to go first.
        QFile::remove(pathFor(trackId));
        if (!QFile::rename(part, pathFor(trackId))) {
            QFile::remove(part);
            finished(trackId, QStringLiteral("cannot keep the preview"));
            return;
        }
        finished(trackId, QString());
    });
    ffmpeg->start();
    ffmpeg->write(PreviewSynthesizer::pcm(melodySeed, PreviewSeconds));
    // Ends ffmpeg's input once the buffered samples are written; without it ffmpeg would wait for
    // more.
    ffmpeg->closeWriteChannel();
}

void PreviewEncoder::finished(qint64 trackId, const QString& error)
{
    // Taken out before the calls, so a completion that asks for the same track again does not
    // change the list being walked.
    const QList<Completion> completions = waiting_.take(trackId);
    QByteArray file;
    QString reason = error;
    if (reason.isEmpty()) {
        QFile made(pathFor(trackId));
        if (made.open(QIODevice::ReadOnly)) {
            file = made.readAll();
        } else {
            reason = QStringLiteral("the preview cannot be read");
        }
    }
    for (const Completion& completion : completions) {
        completion(file, reason);
    }
}

} // namespace lumora::services
