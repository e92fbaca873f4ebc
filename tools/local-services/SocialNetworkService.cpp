/*
 * Plays the login and posting side of the social network. A GET of the dialog checks the
 * application and shows a form; the form posts back to the same path, where a token is stored in
 * the shared SocialAccounts and sent to the browser in a redirect. graphPost() then accepts a post
 * if its token is in that set, so a login has to come first. Posts are appended to the same
 * accounts, where records() finds them.
 */
#include "local-services/SocialNetworkService.h"

#include "local-services/MultipartForm.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace lumora::services {

namespace {

// The title is escaped here but the body goes in as HTML, so callers must escape any request text
// in it. Both are passed to one arg() call, which keeps a "%2" inside the title from being filled
// with the body.
http::HttpResponse page(int status, const QString& title, const QString& body)
{
    const QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                                        "<style>body{font-family:sans-serif;margin:40px;color:#333}"
                                        "button{font-size:16px;padding:8px 18px;margin-right:12px}</style></head>"
                                        "<body><h1>%1</h1>%2</body></html>\n")
                             .arg(title.toHtmlEscaped(), body);
    return http::HttpResponse(status, html.toUtf8(), "text/html; charset=utf-8");
}

// The type is the same for any error, even a missing message, so clients have to tell errors apart
// by code.
http::HttpResponse graphError(int status, const QString& message, int code)
{
    const QJsonObject error{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message},
                                                                  {QStringLiteral("type"), QStringLiteral("OAuthException")},
                                                                  {QStringLiteral("code"), code}}}};
    return http::HttpResponse(status, QJsonDocument(error).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

// QUrlQuery leaves "+" alone, while HTML forms use it for a space. The swap must come before
// percent-decoding, because a real plus arrives as %2B: "a+b%2Bc" becomes "a b+c".
QUrlQuery formOf(const QByteArray& body)
{
    QByteArray form = body;
    form.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(form));
}

// The settings, the dialog's check and the final redirect all use this, so the three agree on the
// address.
QString redirectFor(const QString& origin)
{
    return origin + QStringLiteral("/connect/login_success.html");
}

} // namespace

SocialNetworkService::SocialNetworkService(std::shared_ptr<SocialAccounts> accounts) : accounts_(std::move(accounts)) {}

bool SocialNetworkService::handles(const http::HttpRequest& request) const
{
    const QByteArray path = request.path();
    return path == "/dialog/oauth" || path == "/connect/login_success.html" || path == "/me/feed" || path == "/me/photos";
}

// Nothing is offered for plain http, as handle() refuses it; the addresses are in
// secureSettings().
QMap<QString, QString> SocialNetworkService::settings(const QString&) const
{
    return {};
}

QMap<QString, QString> SocialNetworkService::secureSettings(const QString& secureOrigin) const
{
    return {
        {settings::FacebookWebBaseUrl, secureOrigin + u'/'},
        {settings::FacebookGraphBaseUrl, secureOrigin + u'/'},
        {settings::FacebookRedirectUrl, redirectFor(secureOrigin)},
    };
}

// The https check comes before any path is looked at. On the dialog path a POST is the user's
// decision and any other method shows the dialog. Past the first two paths, handles() leaves just
// the two Graph posts.
http::HttpResponse SocialNetworkService::handle(const http::HttpRequest& request, const QString& origin)
{
    if (!request.secure) {
        return graphError(403, QStringLiteral("https only"), 1);
    }
    const QByteArray path = request.path();
    if (path == "/dialog/oauth") {
        return request.method == "POST" ? loginDecision(request, origin) : loginDialog(request, origin);
    }
    if (path == "/connect/login_success.html") {
        return page(200, QStringLiteral("Success"), QStringLiteral("<p>You may close this window.</p>"));
    }
    if (request.method != "POST") {
        return graphError(400, QStringLiteral("Unsupported get request."), 100);
    }
    return graphPost(request);
}

// Problems are shown as a 400 page instead of being sent to the redirect address, which is itself
// one of the things being checked.
http::HttpResponse SocialNetworkService::loginDialog(const http::HttpRequest& request, const QString& origin)
{
    const QUrlQuery query = request.query();
    const QString client = query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded);
    const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    const QString scope = query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded);
    if (client != BuildSettings::value(settings::FacebookAppId)) {
        return page(400, QStringLiteral("Error"), QStringLiteral("<p>Invalid App ID.</p>"));
    }
    // The whole text must match, scheme and port included, so the origin passed in has to be the
    // one secureSettings() was given.
    if (redirect != redirectFor(origin)) {
        return page(400, QStringLiteral("Error"), QStringLiteral("<p>The redirect address is not one of this application's.</p>"));
    }
    if (query.queryItemValue(QStringLiteral("response_type")) != u"token") {
        return page(400, QStringLiteral("Error"), QStringLiteral("<p>Unsupported response type.</p>"));
    }
    // The scope is shown and also carried in a hidden field, so one arg() fills both places; the
    // escaping covers quotes for the attribute. The redirect address is not carried along, as
    // loginDecision() builds it again from the origin.
    return page(200, QStringLiteral("Log in to use your account with Lumora Music"),
                QStringLiteral("<p>Lumora Music asks to post for you (%1).</p>"
                               "<form method=\"post\" action=\"/dialog/oauth\">"
                               "<input type=\"hidden\" name=\"scope\" value=\"%1\">"
                               "<button id=\"login\" name=\"login\" value=\"1\" type=\"submit\">Log In</button>"
                               "<button id=\"cancel\" name=\"cancel\" value=\"1\" type=\"submit\">Cancel</button>"
                               "</form>")
                    .arg(scope.toHtmlEscaped()));
}

http::HttpResponse SocialNetworkService::loginDecision(const http::HttpRequest& request, const QString& origin)
{
    const QUrlQuery form = formOf(request.body);
    http::HttpResponse redirect(302, QByteArray());
    // A browser sends just the button that was pressed. Cancel wins if both names arrive, and a
    // form with neither counts as a refusal.
    if (!form.hasQueryItem(QStringLiteral("login")) || form.hasQueryItem(QStringLiteral("cancel"))) {
        redirect.withHeader("Location", (redirectFor(origin) + QStringLiteral("?error_reason=user_denied&error=access_denied")).toUtf8());
        return redirect;
    }
    const QString token = QStringLiteral("EAAL") + SocialAccounts::randomToken(60);
    // Stored before the redirect is built, so the token is already known when the client first
    // uses it. It goes in the fragment, which browsers keep to themselves, while a refusal above
    // goes in the query.
    accounts_->facebookTokens.insert(token);
    redirect.withHeader("Location", (redirectFor(origin) + QStringLiteral("#access_token=%1&expires_in=%2").arg(token).arg(kTokenLifetimeSeconds)).toUtf8());
    return redirect;
}

// Takes a multipart body or a plain form, then checks the token, then the content. A bad token is
// therefore reported as 190 even if the picture or message is missing too.
http::HttpResponse SocialNetworkService::graphPost(const http::HttpRequest& request)
{
    const QString path = QString::fromLatin1(request.path().mid(1));
    QString token;
    QString message;
    QByteArray png;
    if (request.header("Content-Type").startsWith("multipart/form-data")) {
        const auto parts = MultipartForm::parse(request.header("Content-Type"), request.body);
        if (!parts) {
            return graphError(400, QStringLiteral("Malformed multipart body."), 100);
        }
        // A missing part leaves its variable empty, and the checks further down answer for it.
        if (const MultipartPart* part = MultipartForm::find(*parts, QStringLiteral("access_token"))) {
            token = QString::fromUtf8(part->data);
        }
        if (const MultipartPart* part = MultipartForm::find(*parts, QStringLiteral("message"))) {
            message = QString::fromUtf8(part->data);
        }
        if (const MultipartPart* part = MultipartForm::find(*parts, QStringLiteral("source"))) {
            png = part->data;
        }
    } else {
        // A plain form carries no picture, so sending one to "me/photos" ends in error 324.
        const QUrlQuery form = formOf(request.body);
        token = form.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
        message = form.queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded);
    }
    if (!accounts_->facebookTokens.contains(token)) {
        return graphError(400, QStringLiteral("Invalid OAuth access token."), 190);
    }
    const QString id = SocialAccounts::randomDigits(15);
    if (path == u"me/photos") {
        // The eight bytes that open a PNG file; the rest of the picture is not examined. The
        // message may be empty for a photo.
        if (!png.startsWith("\x89PNG\r\n\x1a\n")) {
            return graphError(400, QStringLiteral("(#324) Requires upload file"), 324);
        }
        accounts_->facebookPosts.append(SocialAccounts::Post{path, message, png});
        return http::HttpResponse(200, QJsonDocument(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("post_id"), QStringLiteral("4242_") + id}})
                                           .toJson(QJsonDocument::Compact),
                                  "application/json; charset=utf-8");
    }
    // A feed post needs text. A "source" part sent here is dropped, and the post is kept with an
    // empty picture, which records() reports as 0 bytes.
    if (message.isEmpty()) {
        return graphError(400, QStringLiteral("(#100) Missing message or attachment"), 100);
    }
    accounts_->facebookPosts.append(SocialAccounts::Post{path, message, {}});
    return http::HttpResponse(200, QJsonDocument(QJsonObject{{QStringLiteral("id"), QStringLiteral("4242_") + id}}).toJson(QJsonDocument::Compact),
                              "application/json; charset=utf-8");
}

} // namespace lumora::services
