#pragma once

#include "local-services/LocalService.h"
#include "local-services/SampleCatalogue.h"

#include <QList>

#include <memory>
#include <optional>

namespace lumora::services {

// The music-video search feed: "/feeds/api/videos?q=<artist>&..." answers an Atom feed of
// the catalogue artist's videos in the form the program reads, a mix of entries it keeps and
// entries it must drop (Flash only, no views, no statistics, a player that is no web
// address). Thumbnails ("/feeds/vi/<id>/<name>.jpg") are JPEG pictures; the watch pages
// ("/watch?v=<id>") and the embeddable players ("/v/<id>") are small HTML pages.
class VideoFeedService : public LocalService {
public:
    // What makes an entry of the feed one the program keeps or drops.
    enum class EntryKind { Playable, FlashOnly, NoViews, NoStatistics, StreamingPlayer };

    struct SampleVideo {
        QString id;
        QString title;
        EntryKind kind = EntryKind::Playable;
        qint64 views = 0;
        int seconds = 0;
    };

    explicit VideoFeedService(std::shared_ptr<const SampleCatalogue> catalogue);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;

    // The feed's entries for an artist, in feed order; the same artist always has the same.
    static QList<SampleVideo> videosOf(const SampleArtist& artist, int index);
    static QByteArray feed(const QString& query, const QList<SampleVideo>& videos, const QString& origin);

private:
    http::HttpResponse search(const http::HttpRequest& request, const QString& origin) const;
    http::HttpResponse thumbnail(const QString& id, const QString& name) const;
    http::HttpResponse page(const QString& id, bool player) const;
    std::optional<SampleVideo> videoWithId(const QString& id, const SampleArtist** artist) const;

    std::shared_ptr<const SampleCatalogue> catalogue_;
};

} // namespace lumora::services
