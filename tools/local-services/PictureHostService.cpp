/*
 * Serves generated pictures and plain HTML photo pages, and builds the URLs that lead to them. The
 * candidate builder and the request patterns have to agree on the path forms, or the offered
 * addresses would end in 404. Pictures come from the same generator and caption rule as the
 * catalogue's own, so nothing is stored here.
 */
#include "local-services/PictureHostService.h"

#include "local-services/PictureGenerator.h"
#include "local-services/PictureService.h"
#include "platform/BuildSettingKeys.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace lumora::services {

namespace {

// The key may hold letters, digits, underscores and dashes, at most 80 of them; a dot or slash in
// it makes the match fail.
const QRegularExpression& hostedForm()
{
    static const QRegularExpression form(QStringLiteral("^/hosted-pictures/([A-Za-z0-9_-]{1,80})\\.(jpg|png)$"));
    return form;
}

const QRegularExpression& pageForm()
{
    static const QRegularExpression form(QStringLiteral("^/picture-pages/([A-Za-z0-9_-]{1,80})\\.html$"));
    return form;
}

} // namespace

PictureHostService::PictureHostService(std::shared_ptr<const SampleCatalogue> catalogue)
    : catalogue_(std::move(catalogue))
{
}

// Claims the whole prefixes, wider than the two patterns, so a malformed name below them reaches
// handle and gets its 404.
bool PictureHostService::handles(const http::HttpRequest& request) const
{
    return request.path().startsWith("/hosted-pictures/") || request.path().startsWith("/picture-pages/");
}

QMap<QString, QString> PictureHostService::settings(const QString&) const
{
    return {{settings::PreferredImageHostSuffix, PreferredHost}};
}

http::HttpResponse PictureHostService::handle(const http::HttpRequest& request, const QString&)
{
    const QString path = QString::fromLatin1(request.path());
    const QRegularExpressionMatch page = pageForm().match(path);
    if (page.hasMatch()) {
        const QByteArray body = "<!DOCTYPE html>\n<html><head><title>Photos</title></head><body><h1>Photos of "
            + page.captured(1).toHtmlEscaped().toUtf8() + "</h1><p>The pictures are on the pages that follow.</p></body></html>\n";
        return http::HttpResponse(200, body, "text/html; charset=utf-8");
    }
    const QRegularExpressionMatch hosted = hostedForm().match(path);
    if (!hosted.hasMatch()) {
        return http::HttpResponse(404, "no such picture\n", "text/plain; charset=utf-8");
    }
    const bool png = hosted.captured(2) == QLatin1String("png");
    const QString key = hosted.captured(1);
    // The caption rule reads the key up to its first dash, so a12-hosted is captioned for a12.
    const QByteArray body = PictureGenerator::encoded(
        key, PictureService::captionFor(*catalogue_, key), png ? PictureGenerator::Encoding::Png : PictureGenerator::Encoding::Jpeg);
    if (body.isEmpty()) {
        return http::HttpResponse(500, "the picture could not be encoded\n", "text/plain; charset=utf-8");
    }
    return http::HttpResponse(200, body, png ? "image/png" : "image/jpeg");
}

QStringList PictureHostService::candidatesFor(const QString& artistId, const QString& origin)
{
    // The fixed seed keeps the hash from varying between runs, as Qt's default seed may. A hash of
    // 9 gives both candidates, 5 the page alone, 6 the hosted picture alone and 7 neither; the
    // page comes first when both apply.
    const size_t dice = qHash(artistId, 0);
    QStringList candidates;
    if (dice % 4 == 1) {
        candidates.append(origin + QStringLiteral("/picture-pages/%1.html").arg(artistId));
    }
    if (dice % 3 == 0) {
        // Starting from the origin keeps its scheme and port, so only the host name differs.
        QUrl preferred(origin);
        preferred.setHost(PreferredHost);
        preferred.setPath(QStringLiteral("/hosted-pictures/%1-hosted.png").arg(artistId));
        candidates.append(preferred.toString());
    }
    return candidates;
}

} // namespace lumora::services
