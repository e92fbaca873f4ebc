#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

namespace lumora {

// One music video found by the video search: what its tile shows and where it plays.
class YoutubeVideo {
public:
    YoutubeVideo() = default;
    YoutubeVideo(const YoutubeVideo&) = delete;
    YoutubeVideo& operator=(const YoutubeVideo&) = delete;

    const QString& title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    // The embeddable player's address.
    const QString& url() const { return url_; }
    void setUrl(const QString& url) { url_ = url; }
    // The video's watch page.
    const QString& directUrl() const { return directUrl_; }
    void setDirectUrl(const QString& url) { directUrl_ = url; }
    const QString& thumbnailUrl() const { return thumbnailUrl_; }
    void setThumbnailUrl(const QString& url) { thumbnailUrl_ = url; }
    // Views are counted in 64 bits: popular videos pass the 32-bit range.
    qint64 playCount() const { return playCount_; }
    void setPlayCount(qint64 count) { playCount_ = count; }
    // True when the video comes in a format other than Flash.
    bool nonFlashFile() const { return nonFlashFile_; }
    void setNonFlashFile(bool nonFlash) { nonFlashFile_ = nonFlash; }

    // The player address without the feed's own marker at its end.
    QString cleanUrl() const;

private:
    QString title_;
    QString url_;
    QString directUrl_;
    QString thumbnailUrl_;
    qint64 playCount_ = 0;
    bool nonFlashFile_ = false;
};

using YoutubeVideoPtr = std::shared_ptr<YoutubeVideo>;
using YoutubeVideoList = QList<YoutubeVideoPtr>;

} // namespace lumora

Q_DECLARE_METATYPE(lumora::YoutubeVideoPtr)
