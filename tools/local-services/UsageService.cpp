/*
 * Takes usage events posted as forms, checks them and answers in JSON. A request passes the checks
 * on path, method, content type, required fields and key in that order, and the first one that
 * fails decides the error sent back. An event that passes is logged and added to a list in memory,
 * and only then does the failing switch choose between 503 and 200.
 */
#include "local-services/UsageService.h"

#include "platform/BuildSettingKeys.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lumora::services {

namespace {

// The form's fields, "+" read as a space and percent-escapes undone, as a form reader does.
QUrlQuery formFields(const QByteArray& body)
{
    // Plus signs are replaced while the escapes are still closed: "a+b%2Bc" becomes "a b%2Bc" and
    // then "a b+c". Decoding first would turn the escaped plus into a space as well.
    QByteArray spaced = body;
    spaced.replace('+', ' ');
    QUrlQuery query;
    for (const QByteArray& pair : spaced.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        // Only the first equals sign divides, so "e=a=b" gives the value "a=b". A pair without one
        // gets an empty value, which handle() treats as missing.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        query.addQueryItem(QString::fromUtf8(QByteArray::fromPercentEncoding(key)), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return query;
}

http::HttpResponse json(int status, const QJsonObject& object)
{
    return http::HttpResponse(status, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

} // namespace

UsageService::UsageService(QString applicationKey, LogSink log)
    : applicationKey_(std::move(applicationKey))
    , log_(std::move(log))
{
}

bool UsageService::handles(const http::HttpRequest& request) const
{
    return request.path().startsWith("/usage/");
}

http::HttpResponse UsageService::handle(const http::HttpRequest& request, const QString&)
{
    if (request.path() != TrackPath) {
        return error(404, QStringLiteral("not_found"), QStringLiteral("No such method"));
    }
    if (request.method != "POST") {
        return error(405, QStringLiteral("method_not_allowed"), QStringLiteral("Events are sent with POST"));
    }
    // Compared as a prefix, so a charset parameter may follow the type.
    if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded")) {
        return error(415, QStringLiteral("unsupported_media_type"), QStringLiteral("Events are sent as a form"));
    }
    const QUrlQuery fields = formFields(request.body);
    // The key field "a" is in this list, so leaving it out gives 400, while a wrong key gives 401
    // further down.
    for (const char* required : {"e", "a", "d", "x", "v", "s"}) {
        if (fields.queryItemValue(QLatin1String(required)).isEmpty()) {
            return error(400, QStringLiteral("missing_field"), QStringLiteral("The field %1 is missing").arg(QLatin1String(required)));
        }
    }
    if (fields.queryItemValue(QStringLiteral("a")) != applicationKey_) {
        return error(401, QStringLiteral("invalid_key"), QStringLiteral("The application key is not known"));
    }
    // The values follow the order in which Event declares its members, not the order of the check
    // above.
    Event event{fields.queryItemValue(QStringLiteral("e")),
                fields.queryItemValue(QStringLiteral("s")),
                fields.queryItemValue(QStringLiteral("d")),
                fields.queryItemValue(QStringLiteral("x")),
                fields.queryItemValue(QStringLiteral("v")),
                fields};
    if (log_) {
        log_(QStringLiteral("usage event %1 session=%2 device=%3 version=%4%5")
                 .arg(event.name, event.sessionKey, event.deviceIdentifier, event.version,
                      failing_ ? QStringLiteral(" (answered with an error)") : QString())
                 .toUtf8());
    }
    // Stored before the failing check, so an event answered with 503 is still in events(), and
    // sending it again adds a second entry.
    events_.append(event);
    if (failing_) {
        return error(503, QStringLiteral("unavailable"), QStringLiteral("The usage service is switched to fail"));
    }
    return json(200, QJsonObject{{QStringLiteral("response"), QJsonObject{{QStringLiteral("tracked"), event.name}}}});
}

QMap<QString, QString> UsageService::settings(const QString& origin) const
{
    return {
        {settings::UsageBaseUrl, origin + QStringLiteral("/usage/")},
        {settings::UsageApplicationKey, applicationKey_},
    };
}

http::HttpResponse UsageService::error(int status, const QString& name, const QString& description)
{
    return json(status, QJsonObject{{QStringLiteral("error"), name}, {QStringLiteral("error_description"), description}});
}

} // namespace lumora::services
