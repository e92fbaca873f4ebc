/*
 * Takes newsletter subscriptions and reports what has been recorded, through two services that are
 * each handed a shared accounts object. A subscription passes the transport, HTTP method, API
 * method, body, key, list and address checks in that order, and the first failure decides the
 * reply. An accepted address goes into the accounts' subscriber list. The records service turns
 * the accounts' records into JSON on request and changes nothing itself.
 */
#include "local-services/NewsletterService.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace lumora::services {

namespace {

http::HttpResponse answer(const QJsonDocument& document)
{
    return http::HttpResponse(200, document.toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

// Goes out with HTTP status 200, so a client has to look in the body to tell a refusal from a
// success.
http::HttpResponse error(const QString& message, int code)
{
    return answer(QJsonDocument(QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("code"), code}}));
}

} // namespace

NewsletterService::NewsletterService(std::shared_ptr<SocialAccounts> accounts) : accounts_(std::move(accounts)) {}

bool NewsletterService::handles(const http::HttpRequest& request) const
{
    return request.path() == "/1.3/";
}

QMap<QString, QString> NewsletterService::settings(const QString&) const
{
    return {};
}

QMap<QString, QString> NewsletterService::secureSettings(const QString& secureOrigin) const
{
    // Announced as a secure setting because handle refuses requests that did not come over https.
    return {{settings::NewsletterBaseUrl, secureOrigin}};
}

http::HttpResponse NewsletterService::handle(const http::HttpRequest& request, const QString&)
{
    if (!request.secure) {
        return http::HttpResponse(403, "https only\n", "text/plain; charset=utf-8");
    }
    if (request.method != "POST") {
        return error(QStringLiteral("POST only"), -100);
    }
    const QString method = request.query().queryItemValue(QStringLiteral("method"));
    if (method != u"listSubscribe") {
        return error(QStringLiteral("Invalid method: %1").arg(method), -32601);
    }
    const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromPercentEncoding(request.body));
    const QJsonObject parameters = body.object();
    if (!body.isObject()) {
        return error(QStringLiteral("The request body is no JSON object"), -90);
    }
    if (parameters.value(u"apikey").toString() != BuildSettings::value(settings::NewsletterApiKey)) {
        return error(QStringLiteral("Invalid API Key"), 104);
    }
    if (parameters.value(u"id").toString() != BuildSettings::value(settings::NewsletterListId)) {
        return error(QStringLiteral("Invalid List ID"), 200);
    }
    const QString address = parameters.value(u"email_address").toString();
    static const QRegularExpression plausible(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!plausible.match(address).hasMatch()) {
        return error(QStringLiteral("Invalid Email Address"), 502);
    }
    // Subscribing the same address again adds no second entry but is still answered as a success.
    if (!accounts_->subscribers.contains(address)) {
        accounts_->subscribers.append(address);
    }
    // Written as text because a QJsonDocument holds an object or an array at its top level, not a
    // bare true.
    return http::HttpResponse(200, "true", "application/json; charset=utf-8");
}

SocialRecordsService::SocialRecordsService(std::shared_ptr<SocialAccounts> accounts) : accounts_(std::move(accounts)) {}

bool SocialRecordsService::handles(const http::HttpRequest& request) const
{
    return request.path() == "/local/records.json";
}

QMap<QString, QString> SocialRecordsService::settings(const QString&) const
{
    return {};
}

http::HttpResponse SocialRecordsService::handle(const http::HttpRequest&, const QString&)
{
    return answer(QJsonDocument(accounts_->records()));
}

} // namespace lumora::services
