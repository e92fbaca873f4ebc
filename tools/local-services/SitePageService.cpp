/*
 * Answers "/site/<kind>/<id>" with a small HTML page titled after the artist, or after the kind
 * and id when the catalogue has no such artist. handles() claims the prefix and handle() checks
 * the full shape.
 */
#include "local-services/SitePageService.h"

#include <QStringList>

namespace lumora::services {

SitePageService::SitePageService(std::shared_ptr<const SampleCatalogue> catalogue)
    : catalogue_(std::move(catalogue))
{
}

bool SitePageService::handles(const http::HttpRequest& request) const
{
    return request.path().startsWith("/site/");
}

QMap<QString, QString> SitePageService::settings(const QString&) const
{
    return {};
}

http::HttpResponse SitePageService::handle(const http::HttpRequest& request, const QString&)
{
    // Decoding comes before splitting, so an encoded slash in an id counts as a separator. The
    // leading slash yields an empty first part, hence four parts for a valid path; a trailing
    // slash makes five and gets a 404.
    const QStringList parts = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path())).split(QLatin1Char('/'));
    if (parts.size() != 4 || parts.at(2).isEmpty() || parts.at(3).isEmpty()) {
        return http::HttpResponse(404, "no such page\n", "text/plain; charset=utf-8");
    }
    const QString kind = parts.at(2);
    const QString id = parts.at(3);
    QString title = QStringLiteral("%1 %2").arg(kind, id);
    if (const SampleArtist* artist = catalogue_->artistWithId(id)) {
        title = QStringLiteral("%1 on %2").arg(artist->name, kind);
    }
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                        "<body><h1>%1</h1><p>A page of the Lumora Music sample catalogue.</p></body></html>\n")
                             .arg(title.toHtmlEscaped());
    return http::HttpResponse(200, page.toUtf8(), "text/html; charset=utf-8");
}

} // namespace lumora::services
