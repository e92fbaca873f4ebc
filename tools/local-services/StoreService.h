#pragma once

#include "local-services/LocalService.h"
#include "local-services/SampleCatalogue.h"
#include "local-services/SampleStore.h"

#include <QJsonObject>

#include <memory>

namespace lumora::services {

class PreviewEncoder;

// The music store of the sample catalogue, in the store's own JSON form ("text/javascript"):
//   /WebObjects/MZStoreServices.woa/wa/wsSearch?term=&country=&entity=album|song&limit=
//   /lookup?id=<collection id>&country=&entity=song
// with the pages and files its replies point at: covers (/store/artwork/<id>/<w>x<h>bb.jpg),
// previews (/store/previews/<track id>.m4a, AAC in MPEG-4, made on first request), store pages,
// the advanced search, the streaming services' pages and the affiliate click addresses.
class StoreService : public LocalService {
public:
    // previewFolder: where made previews are kept (empty: PreviewEncoder's default).
    explicit StoreService(std::shared_ptr<const SampleCatalogue> catalogue, const QString& previewFolder = QString());
    ~StoreService() override;

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    void respond(const std::shared_ptr<http::HttpExchange>& exchange, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;

    const SampleStore& store() const { return store_; }

    // The results as the services give them (tests compare the program's view with these).
    QJsonObject albumResult(const SampleAlbum& album, const QString& country, const QString& origin) const;
    QJsonObject songResult(const SampleAlbum& album, const SampleSong& song, const QString& country, const QString& origin) const;

private:
    http::HttpResponse search(const http::HttpRequest& request, const QString& origin) const;
    http::HttpResponse lookup(const http::HttpRequest& request, const QString& origin) const;
    http::HttpResponse artwork(const http::HttpRequest& request) const;
    http::HttpResponse page(const http::HttpRequest& request) const;
    QList<int> matchingArtists(const QString& term) const;

    SampleStore store_;
    std::unique_ptr<PreviewEncoder> previews_;
};

} // namespace lumora::services
