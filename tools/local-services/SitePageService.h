#pragma once

#include "local-services/LocalService.h"
#include "local-services/SampleCatalogue.h"

#include <memory>

namespace lumora::services {

// The pages that the catalogue's links, blog posts, reviews and licences point at
// ("/site/<kind>/<id>"): a small HTML page each, so that opening a link shows something.
class SitePageService : public LocalService {
public:
    explicit SitePageService(std::shared_ptr<const SampleCatalogue> catalogue);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;

private:
    std::shared_ptr<const SampleCatalogue> catalogue_;
};

} // namespace lumora::services
