/*
 * Accepts signed picture uploads and hands the stored pictures out again. An upload passes from
 * the multipart parser through the key, field and JPEG checks to the microblog service, which
 * verifies the credentials the client passed along. Only then is the picture added to the shared
 * accounts, under a random id. The reply's URL carries that id, and a later request for it is
 * answered from the same list.
 */
#include "local-services/PictureUploadService.h"

#include "local-services/MicroblogService.h"
#include "local-services/MultipartForm.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumora::services {

namespace {

http::HttpResponse json(int status, const QJsonObject& object)
{
    return http::HttpResponse(status, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

http::HttpResponse refusal(int status, const QString& message)
{
    return json(status, QJsonObject{{QStringLiteral("errors"), QJsonObject{{QStringLiteral("message"), message}}}});
}

} // namespace

// The microblog service is held as a plain pointer and used without a null test, so it must be
// given and must outlive this object's uploads.
PictureUploadService::PictureUploadService(std::shared_ptr<SocialAccounts> accounts, MicroblogService* microblog)
    : accounts_(std::move(accounts))
    , microblog_(microblog)
{
}

bool PictureUploadService::handles(const http::HttpRequest& request) const
{
    return request.path() == "/2/upload.json" || request.path().startsWith("/pictures/");
}

QMap<QString, QString> PictureUploadService::settings(const QString&) const
{
    return {};
}

QMap<QString, QString> PictureUploadService::secureSettings(const QString& secureOrigin) const
{
    return {{settings::TwitpicApiHost, secureOrigin.mid(secureOrigin.indexOf(QStringLiteral("://")) + 3)}};
}

http::HttpResponse PictureUploadService::handle(const http::HttpRequest& request, const QString& origin)
{
    // Stands before the https and POST checks, so stored pictures can be fetched over plain http
    // and with GET.
    if (request.path().startsWith("/pictures/")) {
        // 10 is the length of "/pictures/". All that follows is the id, with no extension taken
        // off, and it must match exactly.
        const QString id = QString::fromLatin1(request.path().mid(10));
        for (const SocialAccounts::Picture& picture : accounts_->pictures) {
            if (picture.id == id) {
                return http::HttpResponse(200, picture.jpeg, "image/jpeg");
            }
        }
        return http::HttpResponse(404, "no such picture\n", "text/plain; charset=utf-8");
    }
    if (!request.secure) {
        return refusal(403, QStringLiteral("https only"));
    }
    if (request.method != "POST") {
        return refusal(405, QStringLiteral("POST only"));
    }
    return upload(request, origin);
}

// Each check returns at once, and the list of pictures is touched only after the last one, so a
// refused upload leaves no trace there.
http::HttpResponse PictureUploadService::upload(const http::HttpRequest& request, const QString& origin)
{
    const auto parts = MultipartForm::parse(request.header("Content-Type"), request.body);
    if (!parts) {
        return refusal(400, QStringLiteral("a multipart form is needed"));
    }
    const MultipartPart* message = MultipartForm::find(*parts, QStringLiteral("message"));
    const MultipartPart* key = MultipartForm::find(*parts, QStringLiteral("key"));
    const MultipartPart* media = MultipartForm::find(*parts, QStringLiteral("media"));
    if (!key || QString::fromUtf8(key->data) != BuildSettings::value(settings::TwitpicApiKey)) {
        return refusal(401, QStringLiteral("unknown API key"));
    }
    // A media part without a file name counts as a plain field and is refused. The message needs
    // only to be present; its text may be empty.
    if (!message || !media || media->fileName.isEmpty()) {
        return refusal(400, QStringLiteral("message and media are needed"));
    }
    // Decoding proves that the data is a JPEG and gives the width and height for the reply; what
    // gets stored is the bytes as sent.
    const QImage picture = QImage::fromData(media->data, "JPEG");
    if (picture.isNull()) {
        return refusal(400, QStringLiteral("media is no JPEG picture"));
    }
    // The credentials go to the provider the client names, and only ours is known here.
    const QString provider = QString::fromUtf8(request.header("X-Auth-Service-Provider"));
    // Compared as a whole string, so another scheme, host spelling or port in the named provider
    // is refused.
    const QString expected = origin + QStringLiteral("/1/account/verify_credentials.json");
    if (provider != expected) {
        return refusal(401, QStringLiteral("unknown credentials provider"));
    }
    QString reason;
    // The client signed a GET of the provider's address, not this POST, so that method, that
    // address and an empty form body go into the check. With the upload's own method the signature
    // would not match.
    const auto account = microblog_->verifyAccess("GET", provider, request.header("X-Verify-Credentials-Authorization"), QByteArray(), &reason);
    if (!account) {
        return refusal(401, QStringLiteral("could not verify the credentials: %1").arg(reason));
    }
    // The lower-case form is both stored and returned, which the exact comparison in handle relies
    // on.
    const QString id = SocialAccounts::randomToken(6).toLower();
    const QString text = QString::fromUtf8(message->data);
    accounts_->pictures.append(SocialAccounts::Picture{id, text, media->data});
    // Only the reply's copy has its apostrophes turned into HTML entities; the accounts keep the
    // text as it was sent.
    QString escaped = text;
    escaped.replace(u'\'', QStringLiteral("&#039;"));
    return json(200, QJsonObject{
                         {QStringLiteral("id"), id},
                         {QStringLiteral("text"), escaped},
                         {QStringLiteral("url"), origin + QStringLiteral("/pictures/") + id},
                         {QStringLiteral("width"), picture.width()},
                         {QStringLiteral("height"), picture.height()},
                         {QStringLiteral("size"), int(media->data.size())},
                         {QStringLiteral("type"), QStringLiteral("jpg")},
                         {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), account->userId},
                                                              {QStringLiteral("username"), account->screenName}}},
                     });
}

} // namespace lumora::services
