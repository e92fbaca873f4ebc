#pragma once

#include "local-services/LocalService.h"
#include "local-services/SampleCatalogue.h"

#include <QStringList>

#include <memory>

namespace lumora::services {

// The picture hosts beside the catalogue's own pictures, so that the program's ranking and its
// failed candidates get exercised: a preferred host ("localhost", the same server under another
// name) serving "/hosted-pictures/<key>.png|jpg", and photo pages at "/picture-pages/<key>.html"
// that are HTML, not pictures. Some artists' image replies lead with such candidates.
class PictureHostService : public LocalService {
public:
    static inline const QString PreferredHost = QStringLiteral("localhost");

    explicit PictureHostService(std::shared_ptr<const SampleCatalogue> catalogue);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;

    // The extra candidate URLs of an artist's image reply, the same for the same artist: a PNG on
    // the preferred host for one artist in three, a photo page for one in four.
    static QStringList candidatesFor(const QString& artistId, const QString& origin);

private:
    std::shared_ptr<const SampleCatalogue> catalogue_;
};

} // namespace lumora::services
