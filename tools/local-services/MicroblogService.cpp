/*
 * Plays a microblog with three-legged OAuth sign-in by PIN, answering over TLS only. A signed call
 * gets a request token, the browser page lets the user allow or deny it, and allowing shows a PIN
 * that the client trades for an access token. Status and account calls are then signed with that
 * access token and checked by verifyAccess(). Tokens and posted statuses live in the
 * SocialAccounts object given to the constructor, so each step depends on what the one before it
 * stored there.
 */
#include "local-services/MicroblogService.h"

#include "local-services/MultipartForm.h"
#include "platform/BuildSettingKeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace lumora::services {

namespace {

http::HttpResponse text(int status, const QString& body)
{
    return http::HttpResponse(status, body.toUtf8(), "text/plain; charset=utf-8");
}

// The title is escaped here but the body goes in as markup, so callers must escape whatever they
// put into it. Both are filled in by one arg call, so a "%2" within the title is not taken for the
// body's place.
http::HttpResponse page(int status, const QString& title, const QString& body)
{
    const QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                                        "<style>body{font-family:sans-serif;margin:40px;color:#333}"
                                        "button{font-size:16px;padding:8px 18px;margin-right:12px}"
                                        "code{font-size:28px;letter-spacing:4px}</style></head>"
                                        "<body><h1>%1</h1>%2</body></html>\n")
                             .arg(title.toHtmlEscaped(), body);
    return http::HttpResponse(status, html.toUtf8(), "text/html; charset=utf-8");
}

QString formValue(const QByteArray& body, const QString& name)
{
    QByteArray form = body;
    // QUrlQuery leaves a plus sign alone, while form encoding uses it for a space. It is replaced
    // before percent-decoding so that an encoded plus survives: "a+b%2Bc" becomes "a b+c". A
    // missing name gives an empty string, the same as an empty value; formHas() tells the two
    // apart.
    form.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(form)).queryItemValue(name, QUrl::FullyDecoded);
}

bool formHas(const QByteArray& body, const QString& name)
{
    QByteArray form = body;
    return QUrlQuery(QString::fromUtf8(form)).hasQueryItem(name);
}

QString hostOf(const QString& origin)
{
    return origin.mid(origin.indexOf(QStringLiteral("://")) + 3);
}

} // namespace

MicroblogService::MicroblogService(std::shared_ptr<SocialAccounts> accounts) : accounts_(std::move(accounts)) {}

bool MicroblogService::handles(const http::HttpRequest& request) const
{
    const QByteArray path = request.path();
    // The whole "/oauth/" prefix is claimed, as are the three API paths whatever their method. An
    // unknown sign-in path or a wrong method therefore ends in this service's own 404 and is not
    // offered to services added later.
    return path.startsWith("/oauth/") || path == "/1/statuses/update.xml" || path == "/1/account/verify_credentials.json"
        || path == "/1/statuses/update_with_media.json";
}

QMap<QString, QString> MicroblogService::settings(const QString&) const
{
    // Nothing is offered for the plain side, since handle() refuses requests that did not come
    // over TLS; the hosts are given in secureSettings().
    return {};
}

QMap<QString, QString> MicroblogService::secureSettings(const QString& secureOrigin) const
{
    const QString host = hostOf(secureOrigin);
    return {
        {settings::TwitterSigninHost, host},
        {settings::TwitterApiHost, host},
        {settings::TwitterUploadHost, host},
        {settings::TwitterApiBaseUrl, QStringLiteral("http://%1/").arg(host)},
    };
}

http::HttpResponse MicroblogService::handle(const http::HttpRequest& request, const QString& origin)
{
    // The plain and TLS servers share one list of services, so plain requests for these paths do
    // arrive here and have to be turned away before any token is looked at.
    if (!request.secure) {
        return text(403, QStringLiteral("This service answers over https only.\n"));
    }
    const QByteArray path = request.path();
    if (path == "/oauth/request_token" && request.method == "POST") {
        return requestToken(request, origin);
    }
    if (path == "/oauth/authorize" && request.method == "GET") {
        return authorizePage(request);
    }
    if (path == "/oauth/authorize" && request.method == "POST") {
        return authorizeDecision(request);
    }
    if (path == "/oauth/access_token" && request.method == "POST") {
        return accessToken(request, origin);
    }
    if (path == "/1/statuses/update.xml" && request.method == "POST") {
        return statusUpdate(request, origin);
    }
    if (path == "/1/account/verify_credentials.json" && request.method == "GET") {
        return verifyCredentials(request, origin);
    }
    if (path == "/1/statuses/update_with_media.json" && request.method == "POST") {
        return updateWithMedia(request, origin);
    }
    return text(404, QStringLiteral("Sorry, that page does not exist.\n"));
}

http::HttpResponse MicroblogService::requestToken(const http::HttpRequest& request, const QString& origin)
{
    // No token exists yet at this step, so the lookup yields no secret, and a request that names a
    // token is refused even if its signature holds. The URL checked is the origin plus the raw
    // target, so the client must have signed the very address it connected to, port included.
    const OAuthVerifier::Outcome outcome = accounts_->verifier().verify(
        request.method, origin + QString::fromLatin1(request.target), request.header("Authorization"), QByteArray(),
        [](const QString&) { return std::optional<QString>(); });
    if (!outcome.valid || outcome.oauth.contains(QStringLiteral("oauth_token"))) {
        return text(401, QStringLiteral("Failed to validate oauth signature and token (%1)\n").arg(outcome.reason));
    }
    const QString key = SocialAccounts::randomToken(40);
    const QString secret = SocialAccounts::randomToken(41);
    // The token starts unauthorised and with an empty PIN. It is of no use in accessToken() until
    // authorizeDecision() has set both.
    accounts_->requestTokens.insert(key, SocialAccounts::RequestToken{secret, {}, false});
    return http::HttpResponse(200, QStringLiteral("oauth_token=%1&oauth_token_secret=%2&oauth_callback_confirmed=true").arg(key, secret).toUtf8(),
                              "text/html; charset=utf-8");
}

http::HttpResponse MicroblogService::authorizePage(const http::HttpRequest& request)
{
    const QString token = request.query().queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded);
    if (!accounts_->requestTokens.contains(token)) {
        return page(403, QStringLiteral("Sorry, that page is no longer valid"),
                    QStringLiteral("<p>Go back to the application and try to sign in again.</p>"));
    }
    // The token travels in a hidden field so that the posted form names it again. A browser sends
    // only the button that was pressed, which is how authorizeDecision() tells allow from deny.
    return page(200, QStringLiteral("Authorize Lumora Music to use your account?"),
                QStringLiteral("<p>This application will be able to post updates for you.</p>"
                               "<form method=\"post\" action=\"/oauth/authorize\">"
                               "<input type=\"hidden\" name=\"oauth_token\" value=\"%1\">"
                               "<button id=\"allow\" name=\"allow\" value=\"1\" type=\"submit\">Authorize app</button>"
                               "<button id=\"deny\" name=\"deny\" value=\"1\" type=\"submit\">Cancel</button>"
                               "</form>")
                    .arg(token.toHtmlEscaped()));
}

http::HttpResponse MicroblogService::authorizeDecision(const http::HttpRequest& request)
{
    const QString token = formValue(request.body, QStringLiteral("oauth_token"));
    auto found = accounts_->requestTokens.find(token);
    if (found == accounts_->requestTokens.end()) {
        return page(403, QStringLiteral("Sorry, that page is no longer valid"),
                    QStringLiteral("<p>Go back to the application and try to sign in again.</p>"));
    }
    // Anything but a clear allow counts as a refusal: deny wins if both are present, and a form
    // with neither is refused as well. The token is erased, so the client has to begin again with
    // a new one.
    if (formHas(request.body, QStringLiteral("deny")) || !formHas(request.body, QStringLiteral("allow"))) {
        accounts_->requestTokens.erase(found);
        return page(200, QStringLiteral("You have not signed in"), QStringLiteral("<p>Lumora Music was not given access.</p>"));
    }
    // The iterator points into the shared table, so these writes are what accessToken() later
    // reads. Allowing the same token again replaces the PIN, and the one shown before stops
    // working.
    found->authorised = true;
    found->pin = SocialAccounts::randomDigits(7);
    return page(200, QStringLiteral("You've granted access to Lumora Music!"),
                QStringLiteral("<p>Next, return to Lumora Music and enter this PIN to complete the authorization process:</p>"
                               "<div id=\"oauth_pin\"><code>%1</code></div><p>The PIN works once.</p>")
                    .arg(found->pin));
}

http::HttpResponse MicroblogService::accessToken(const http::HttpRequest& request, const QString& origin)
{
    // The request is signed with the request token's secret, so the verifier is given a lookup
    // into requestTokens. An unknown key yields no secret.
    const OAuthVerifier::Outcome outcome = accounts_->verifier().verify(
        request.method, origin + QString::fromLatin1(request.target), request.header("Authorization"), QByteArray(),
        [this](const QString& key) -> std::optional<QString> {
            const auto found = accounts_->requestTokens.constFind(key);
            return found == accounts_->requestTokens.constEnd() ? std::nullopt : std::optional<QString>(found->secret);
        });
    if (!outcome.valid) {
        return text(401, QStringLiteral("Failed to validate oauth signature and token (%1)\n").arg(outcome.reason));
    }
    const QString key = outcome.oauth.value(QStringLiteral("oauth_token"));
    // An unknown key gives a default-made token here, not an error. The check for an empty PIN
    // matters because a missing oauth_verifier also reads as empty, and the two would otherwise
    // compare equal.
    const SocialAccounts::RequestToken requestToken = accounts_->requestTokens.value(key);
    if (!requestToken.authorised || requestToken.pin.isEmpty() || outcome.oauth.value(QStringLiteral("oauth_verifier")) != requestToken.pin) {
        return text(401, QStringLiteral("Invalid oauth_verifier parameter\n"));
    }
    // Removing the token is what makes the PIN work once. It happens only after the PIN has
    // matched, so a mistyped one leaves the token in place for another try.
    accounts_->requestTokens.remove(key);
    const QString accessKey = SocialAccounts::UserId + u'-' + SocialAccounts::randomToken(40);
    const QString secret = SocialAccounts::randomToken(41);
    accounts_->accessTokens.insert(accessKey, SocialAccounts::AccessToken{secret, SocialAccounts::ScreenName, SocialAccounts::UserId});
    return http::HttpResponse(200, QStringLiteral("oauth_token=%1&oauth_token_secret=%2&user_id=%3&screen_name=%4")
                                       .arg(accessKey, secret, SocialAccounts::UserId, SocialAccounts::ScreenName)
                                       .toUtf8(),
                              "text/html; charset=utf-8");
}

// Checks the signature with the access token's secret and returns a copy of the account behind it.
// On failure it returns nothing and, when reason is not null, says why. A request may be validly
// signed and yet name no token; that counts as a failure too, reported as "no token", because
// there is no account to act for.
std::optional<SocialAccounts::AccessToken> MicroblogService::verifyAccess(const QByteArray& method, const QString& url,
                                                                          const QByteArray& authorization, const QByteArray& formBody,
                                                                          QString* reason)
{
    const OAuthVerifier::Outcome outcome = accounts_->verifier().verify(
        method, url, authorization, formBody, [this](const QString& key) -> std::optional<QString> {
            const auto found = accounts_->accessTokens.constFind(key);
            return found == accounts_->accessTokens.constEnd() ? std::nullopt : std::optional<QString>(found->secret);
        });
    if (!outcome.valid || !outcome.oauth.contains(QStringLiteral("oauth_token"))) {
        if (reason) {
            *reason = outcome.valid ? QStringLiteral("no token") : outcome.reason;
        }
        return std::nullopt;
    }
    return accounts_->accessTokens.value(outcome.oauth.value(QStringLiteral("oauth_token")));
}

http::HttpResponse MicroblogService::statusUpdate(const http::HttpRequest& request, const QString& origin)
{
    // OAuth 1.0 signs form parameters together with the URL and the header's own, so a form body
    // goes to the verifier. A body of another type is not part of the signature and is left out.
    const bool form = request.header("Content-Type").startsWith("application/x-www-form-urlencoded");
    QString reason;
    const auto account = verifyAccess(request.method, origin + QString::fromLatin1(request.target), request.header("Authorization"),
                                      form ? request.body : QByteArray(), &reason);
    if (!account) {
        return text(401, QStringLiteral("Could not authenticate you (%1)\n").arg(reason));
    }
    const QString status = formValue(request.body, QStringLiteral("status"));
    if (status.isEmpty()) {
        return text(403, QStringLiteral("Status is empty.\n"));
    }
    // The size is in UTF-16 units, so 140 plain letters pass and 141 do not, while a character
    // outside the basic plane, such as most emoji, counts as two.
    if (status.size() > 140) {
        return text(403, QStringLiteral("Status is over 140 characters.\n"));
    }
    // Appended before the reply is built, because the id is the list's new size: the first status
    // gets id 1.
    accounts_->statuses.append(SocialAccounts::Status{status, account->screenName});
    // The number fills %1 alone, then one call fills the other four in a single pass. A status
    // such as "%3 off" is thus kept as typed and does not pull in the source.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<status><id>%1</id><text>%2</text>"
                                       "<source>%3</source><user><id>%4</id><screen_name>%5</screen_name></user></status>\n")
                            .arg(accounts_->statuses.size())
                            .arg(status.toHtmlEscaped(), formValue(request.body, QStringLiteral("source")).toHtmlEscaped(),
                                 account->userId, account->screenName);
    return http::HttpResponse(200, xml.toUtf8(), "application/xml; charset=utf-8");
}

http::HttpResponse MicroblogService::verifyCredentials(const http::HttpRequest& request, const QString& origin)
{
    QString reason;
    // A GET has no form to sign, so an empty body is passed. A failure is answered as a JSON
    // object with the reason under "error", unlike the plain text of the posting calls.
    const auto account = verifyAccess(request.method, origin + QString::fromLatin1(request.target), request.header("Authorization"),
                                      QByteArray(), &reason);
    if (!account) {
        return http::HttpResponse(401, QJsonDocument(QJsonObject{{QStringLiteral("error"), reason}}).toJson(QJsonDocument::Compact),
                                  "application/json; charset=utf-8");
    }
    return http::HttpResponse(200,
                              QJsonDocument(QJsonObject{{QStringLiteral("id"), account->userId},
                                                        {QStringLiteral("screen_name"), account->screenName}})
                                  .toJson(QJsonDocument::Compact),
                              "application/json; charset=utf-8");
}

http::HttpResponse MicroblogService::updateWithMedia(const http::HttpRequest& request, const QString& origin)
{
    QString reason;
    // A multipart body takes no part in an OAuth 1.0 signature, so the verifier gets an empty one
    // and only the URL and the header are checked.
    const auto account = verifyAccess(request.method, origin + QString::fromLatin1(request.target), request.header("Authorization"),
                                      QByteArray(), &reason);
    if (!account) {
        return text(401, QStringLiteral("Could not authenticate you (%1)\n").arg(reason));
    }
    const auto parts = MultipartForm::parse(request.header("Content-Type"), request.body);
    // Both pointers come from the parsed parts, so parts has to outlive them. A body that does not
    // parse leaves them null and gets the same 400 as a missing field.
    const MultipartPart* status = parts ? MultipartForm::find(*parts, QStringLiteral("status")) : nullptr;
    const MultipartPart* media = parts ? MultipartForm::find(*parts, QStringLiteral("media_data[]")) : nullptr;
    if (!status || !media) {
        return text(400, QStringLiteral("A status and media_data[] are needed.\n"));
    }
    // Only the text is recorded. The picture has to be present, but its data is not kept or looked
    // into here.
    accounts_->statuses.append(SocialAccounts::Status{QString::fromUtf8(status->data), account->screenName});
    return http::HttpResponse(200, QJsonDocument(QJsonObject{{QStringLiteral("text"), QString::fromUtf8(status->data)}}).toJson(),
                              "application/json; charset=utf-8");
}

} // namespace lumora::services
