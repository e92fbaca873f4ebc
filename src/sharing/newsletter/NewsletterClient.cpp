/*
 * Sends method calls to the newsletter service and sorts the answers into success or a reason for
 * failure. callMethod takes the address from urlForMethod and the body from bodyFor, both of which
 * use the API key. Each call that gets an answer or an error ends in exactly one of its two
 * callbacks.
 */
#include "sharing/newsletter/NewsletterClient.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "sharing/ServiceRequest.h"
#include "sharing/oauth/OAuthPercentEncoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumora {

NewsletterClient::NewsletterClient(const QString& apiKey, QObject* parent) : QObject(parent), apiKey_(apiKey) {}

// Defined here because the unique_ptr needs the complete ServiceRequest to delete it, and the
// header only declares that class.
NewsletterClient::~NewsletterClient() = default;

QString NewsletterClient::dataCentre(const QString& apiKey)
{
    // The last dash counts, so a key such as "a-b-us1" still gives "us1".
    const qsizetype dash = apiKey.lastIndexOf(u'-');
    return dash < 0 ? QString() : apiKey.mid(dash + 1);
}

QUrl NewsletterClient::urlForMethod(const QString& method) const
{
    QString base = BuildSettings::value(settings::NewsletterBaseUrl);
    if (base.isEmpty()) {
        base = QStringLiteral("https://%1.%2").arg(dataCentre(apiKey_), BuildSettings::value(settings::NewsletterApiDomain));
    }
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    return QUrl(base + QStringLiteral("/1.3/?method=") + OAuthPercentEncoding::encode(method), QUrl::StrictMode);
}

QByteArray NewsletterClient::bodyFor(const QVariantMap& parameters) const
{
    QVariantMap all = parameters;
    // Inserted after the copy, so the client's key replaces any parameter of the same name.
    all.insert(QStringLiteral("apikey"), apiKey_);
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(all)).toJson(QJsonDocument::Compact);
    // Only letters, digits and "-._~" stay; that covers every character the service wants encoded.
    return json.toPercentEncoding();
}

void NewsletterClient::callMethod(const QString& method, const QVariantMap& parameters, Succeeded succeeded, Failed failed)
{
    // Replacing the member destroys the previous request, so a client carries one call at a time.
    request_ = std::make_unique<ServiceRequest>();
    request_->setHeader("Content-Type", "application/x-www-form-urlencoded");
    request_->start("POST", urlForMethod(method), bodyFor(parameters),
                    [method, succeeded, failed](const ServiceRequest::Reply& reply) {
                        // The brackets turn a bare true into the array [true], which can be parsed
                        // as a document whether or not bare values are accepted. The size check
                        // rejects a body such as "true,1", which would become two elements.
                        const QJsonDocument answer = QJsonDocument::fromJson("[" + reply.body + "]");
                        const bool reportsSuccess = answer.isArray() && answer.array().size() == 1 && answer.array().at(0) == QJsonValue(true);
                        if (reply.isSuccess() && reportsSuccess) {
                            succeeded();
                            return;
                        }
                        // A body that is no JSON object gives an empty one here, and the reason
                        // passed on is then empty.
                        const QJsonObject refusal = QJsonDocument::fromJson(reply.body).object();
                        // The code only: the service's text may quote the listener's address.
                        Log::line(QStringLiteral("newsletter %1 refused (HTTP %2, code %3)")
                                      .arg(method)
                                      .arg(reply.status)
                                      .arg(refusal.value(u"code").toVariant().toString()));
                        failed(refusal.value(u"error").toString());
                    },
                    [method, failed](const LMError& error) {
                        Log::line(QStringLiteral("newsletter %1 failed: %2").arg(method, error.localizedDescription()));
                        failed(error.localizedDescription());
                    });
}

} // namespace lumora
