#pragma once

#include "local-services/LocalService.h"
#include "local-services/SampleCatalogue.h"

#include <memory>

namespace lumora::services {

// Serves "/pictures/<key>.jpg" (JPEG) and "/pictures/<key>.png" (PNG), drawn on demand by the
// PictureGenerator; a key that begins with an artist's identifier carries the artist's
// initials.
class PictureService : public LocalService {
public:
    explicit PictureService(std::shared_ptr<const SampleCatalogue> catalogue);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;

    // What a picture with this key shows: the name of the artist whose identifier begins the
    // key, else the key's first part.
    static QString captionFor(const SampleCatalogue& catalogue, const QString& key);

private:
    std::shared_ptr<const SampleCatalogue> catalogue_;
};

} // namespace lumora::services
