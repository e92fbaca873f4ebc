#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace lumora::services {

// Makes the store's previews: a song's melody (PreviewSynthesizer) encoded by ffmpeg as AAC-LC
// in an MPEG-4 file, about 30 seconds long. Each preview is made once, on its first request,
// and kept in a cache folder; requests for a preview being made wait for the same encoding.
class PreviewEncoder : public QObject {
    Q_OBJECT
public:
    static constexpr double PreviewSeconds = 30.0;

    // The file, or an empty array and the reason.
    using Completion = std::function<void(const QByteArray& file, const QString& error)>;

    explicit PreviewEncoder(QString cacheFolder, QObject* parent = nullptr);
    ~PreviewEncoder() override;

    // The default cache folder: previews/ in the local services' cache location.
    static QString defaultCacheFolder();

    // Calls the completion from the event loop (at once when the preview is cached).
    void preview(qint64 trackId, quint64 melodySeed, Completion completion);

private:
    QString pathFor(qint64 trackId) const;
    void finished(qint64 trackId, const QString& error);

    QString cacheFolder_;
    QHash<qint64, QList<Completion>> waiting_;
};

} // namespace lumora::services
