#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace lumora {

class LMError;
class ServiceRequest;

// The newsletter service's client: one method call is an https POST to the data centre that the
// API key names ("<label>.<API domain>", or LUMORA_NEWSLETTER_BASE_URL when set) at
// "/1.3/?method=<name>", its body the JSON object of the parameters with "apikey", written as
// JSON text and percent-encoded. A call succeeds only when the service answers 2xx with the
// JSON value true; anything else, a refusal or a broken connection, is a failure.
class NewsletterClient : public QObject {
    Q_OBJECT
public:
    using Succeeded = std::function<void()>;
    using Failed = std::function<void(const QString& reason)>;

    explicit NewsletterClient(const QString& apiKey, QObject* parent = nullptr);
    ~NewsletterClient() override;

    void callMethod(const QString& method, const QVariantMap& parameters, Succeeded succeeded, Failed failed);

    // The label after the key's "-" ("us1" of "...-us1"); empty when the key has none.
    static QString dataCentre(const QString& apiKey);
    QUrl urlForMethod(const QString& method) const;
    QByteArray bodyFor(const QVariantMap& parameters) const;

private:
    QString apiKey_;
    std::unique_ptr<ServiceRequest> request_;
};

} // namespace lumora
