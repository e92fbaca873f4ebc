/*
 * Answers picture requests by drawing the picture named in the path. The path gives a key and an
 * extension; the key yields the caption through the catalogue, and both go to the generator, which
 * returns the encoded bytes. The catalogue is only read, and no picture is kept between requests.
 */
#include "local-services/PictureService.h"

#include "local-services/PictureGenerator.h"

#include <QRegularExpression>

namespace lumora::services {

PictureService::PictureService(std::shared_ptr<const SampleCatalogue> catalogue)
    : catalogue_(std::move(catalogue))
{
}

bool PictureService::handles(const http::HttpRequest& request) const
{
    return request.path().startsWith("/pictures/");
}

QMap<QString, QString> PictureService::settings(const QString&) const
{
    return {};
}

// The first dash ends the identifier: a12-large is looked up as a12, and a key without a dash is
// looked up whole.
QString PictureService::captionFor(const SampleCatalogue& catalogue, const QString& key)
{
    const QString id = key.section(QLatin1Char('-'), 0, 0);
    if (const SampleArtist* artist = catalogue.artistWithId(id)) {
        return artist->name;
    }
    return id;
}

http::HttpResponse PictureService::handle(const http::HttpRequest& request, const QString&)
{
    // Both jpg and jpeg lead to a JPEG; other extensions get the 404.
    static const QRegularExpression form(QStringLiteral("^/pictures/([A-Za-z0-9_-]{1,80})\\.(jpg|jpeg|png)$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(request.path()));
    if (!match.hasMatch()) {
        return http::HttpResponse(404, "no such picture\n", "text/plain; charset=utf-8");
    }
    const QString key = match.captured(1);
    const QString caption = captionFor(*catalogue_, key);
    const bool png = match.captured(2) == QLatin1String("png");
    const QByteArray body = PictureGenerator::encoded(key, caption, png ? PictureGenerator::Encoding::Png : PictureGenerator::Encoding::Jpeg);
    if (body.isEmpty()) {
        return http::HttpResponse(500, "the picture could not be encoded\n", "text/plain; charset=utf-8");
    }
    http::HttpResponse response(200, body, png ? "image/png" : "image/jpeg");
    if (request.method == "HEAD") {
        // A HEAD request draws the picture too, since its length is known only then. The length
        // must be noted before the body is cleared.
        response.headers.append({"Content-Length", QByteArray::number(body.size())});
        response.body.clear();
    }
    return response;
}

} // namespace lumora::services
