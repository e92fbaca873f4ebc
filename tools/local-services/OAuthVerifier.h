#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace lumora::services {

// Checks OAuth 1.0 HMAC-SHA1 signatures the way a service does, written apart from the
// program's own signer so that the two keep each other honest: the Authorization value is
// read, the base string rebuilt from the method, the address, the query, a form body and the
// protocol parameters, and the signature compared. Old timestamps and reused nonces fail.
class OAuthVerifier {
public:
    using Parameters = QMap<QString, QString>;

    struct Outcome {
        bool valid = false;
        QString reason;     // why not, for the service's reply and its log (no secrets)
        Parameters oauth;   // the protocol parameters as sent (decoded)
    };

    // The token secret for a token key; nothing when the key is unknown. A request without a
    // token signs with an empty token secret.
    using TokenSecrets = std::function<std::optional<QString>(const QString& tokenKey)>;

    OAuthVerifier(QString consumerKey, QString consumerSecret);

    // url: the address as the client named it (scheme, host, port, path, query).
    Outcome verify(const QByteArray& method, const QString& url, const QByteArray& authorization, const QByteArray& formBody,
                   const TokenSecrets& secrets);

    // "OAuth a=\"1\", b=\"2\"" read into decoded pairs; realm included.
    static Parameters parseAuthorization(const QByteArray& value);
    static QString encode(const QString& text);

    // Seconds a timestamp may lie from now.
    static constexpr qint64 kTimestampWindow = 600;

private:
    QString consumerKey_;
    QString consumerSecret_;
    QSet<QString> seenNonces_;
};

} // namespace lumora::services
