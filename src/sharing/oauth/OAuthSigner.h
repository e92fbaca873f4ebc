#pragma once

#include "sharing/oauth/OAConsumer.h"
#include "sharing/oauth/OAToken.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace lumora {

// OAuth 1.0 request signing with HMAC-SHA1: the signature base string, the signature and the
// Authorization header value. Parameter values are handled decoded; encoding happens here.
class OAuthSigner {
public:
    using Parameters = QList<QPair<QString, QString>>;

    // What one signing produced. The header value carries the protocol parameters, the
    // signature included; the base string is kept for tests and never logged.
    struct Result {
        QString timestamp;
        QString nonce;
        QString signature;
        QString baseString;
        QByteArray authorizationHeader;
    };

    // What is signed: the method, the URL (its query is signed too), the fields of a form body
    // (decoded; none for other bodies), the token (null for a request-token request), the
    // verifier (empty: none sent) and the realm of the header (empty by default).
    struct Request {
        QByteArray method = QByteArrayLiteral("GET");
        QUrl url;
        Parameters formFields;
        const OAToken* token = nullptr;
        QString verifier;
        QString realm;
        // oauth_version="1.0" is sent unless a peer wants it left out.
        bool includeVersion = true;
    };

    // Takes the time and a nonce from OAuthEntropy::shared().
    static Result sign(const OAConsumer& consumer, const Request& request);
    static Result sign(const OAConsumer& consumer, const Request& request, const QString& timestamp, const QString& nonce);

    // The pieces, as RFC 5849 section 3.4.1 builds them.
    static QString signatureBaseString(const QByteArray& method, const QUrl& url, const Parameters& parameters);
    static QString baseStringUri(const QUrl& url);
    static QString normalizedParameters(Parameters parameters);
    // The decoded pairs of a query or form text ("a=1&b=2"; '+' read as a space).
    static Parameters parseFormText(const QByteArray& text);
    static Parameters queryParameters(const QUrl& url);
};

} // namespace lumora
