/*
 * Turns a request description into an OAuth Authorization header without keeping state between
 * calls. Protocol parameters, the URL's query pairs and the form fields are gathered in decoded
 * form, then encoded, sorted and joined into the base string, which is signed with the consumer
 * and token secrets. Query and form pairs take part in the signature only; the header carries the
 * protocol parameters. Encoded query or form text has to pass through parseFormText first, or its
 * escapes would be encoded a second time.
 */
#include "sharing/oauth/OAuthSigner.h"

#include "sharing/oauth/OAHMACSHA1SignatureProvider.h"
#include "sharing/oauth/OAuthEntropy.h"
#include "sharing/oauth/OAuthPercentEncoding.h"

#include <algorithm>

namespace lumora {

OAuthSigner::Result OAuthSigner::sign(const OAConsumer& consumer, const Request& request)
{
    OAuthEntropy& entropy = OAuthEntropy::shared();
    return sign(consumer, request, QString::number(entropy.secondsSinceEpoch()), entropy.nonce());
}

OAuthSigner::Result OAuthSigner::sign(const OAConsumer& consumer, const Request& request, const QString& timestamp,
                                      const QString& nonce)
{
    Parameters protocol{
        {QStringLiteral("oauth_consumer_key"), consumer.key()},
        {QStringLiteral("oauth_nonce"), nonce},
        {QStringLiteral("oauth_signature_method"), OAHMACSHA1SignatureProvider::name()},
        {QStringLiteral("oauth_timestamp"), timestamp},
    };
    // A token with an empty key counts as no token here: oauth_token is then neither signed nor
    // sent.
    if (request.token && !request.token->key().isEmpty()) {
        protocol.append({QStringLiteral("oauth_token"), request.token->key()});
    }
    if (!request.verifier.isEmpty()) {
        protocol.append({QStringLiteral("oauth_verifier"), request.verifier});
    }
    if (request.includeVersion) {
        protocol.append({QStringLiteral("oauth_version"), QStringLiteral("1.0")});
    }

    // A copy, because the query and form pairs are signed but must stay out of the header, which
    // is built from protocol below.
    Parameters all = protocol;
    all += queryParameters(request.url);
    all += request.formFields;

    Result result;
    result.timestamp = timestamp;
    result.nonce = nonce;
    result.baseString = signatureBaseString(request.method, request.url, all);
    const QString tokenSecret = request.token ? request.token->secret() : QString();
    // The '&' stays even without a token secret, so a consumer secret "abc" alone gives the key
    // "abc&". Encoding both parts keeps an '&' inside a secret from reading as the separator.
    const QString key = OAuthPercentEncoding::encode(consumer.secret()) + u'&' + OAuthPercentEncoding::encode(tokenSecret);
    result.signature = OAHMACSHA1SignatureProvider::signClearText(result.baseString, key);

    // Added only after signing, since the signature cannot cover itself.
    protocol.append({QStringLiteral("oauth_signature"), result.signature});
    std::sort(protocol.begin(), protocol.end());
    QString header = QStringLiteral("OAuth realm=\"%1\"").arg(OAuthPercentEncoding::encode(request.realm));
    for (const auto& [name, value] : protocol) {
        // One arg() call with two values fills both markers in a single pass, so the '%' escapes
        // in an encoded value are not taken for markers.
        header += QStringLiteral(", %1=\"%2\"").arg(name, OAuthPercentEncoding::encode(value));
    }
    result.authorizationHeader = header.toUtf8();
    return result;
}

QString OAuthSigner::signatureBaseString(const QByteArray& method, const QUrl& url, const Parameters& parameters)
{
    // The parameter string is encoded a second time as a whole: a space in a value is %20 after
    // normalizing and %2520 in the base string.
    return QString::fromLatin1(method.toUpper()) + u'&' + OAuthPercentEncoding::encode(baseStringUri(url)) + u'&'
        + OAuthPercentEncoding::encode(normalizedParameters(parameters));
}

QString OAuthSigner::baseStringUri(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    QString authority = url.host().toLower();
    const int port = url.port();
    // QUrl answers -1 when the address names no port. Port 443 is dropped for https but kept for
    // http, and 8080 is kept for both.
    const bool defaultPort = port < 0 || (scheme == u"http" && port == 80) || (scheme == u"https" && port == 443);
    if (!defaultPort) {
        authority += u':' + QString::number(port);
    }
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty()) {
        path = QStringLiteral("/");
    }
    return scheme + QStringLiteral("://") + authority + path;
}

QString OAuthSigner::normalizedParameters(Parameters parameters)
{
    // Names and values are encoded first and sorted as encoded, by name and then by value.
    QList<QPair<QString, QString>> encoded;
    encoded.reserve(parameters.size());
    for (const auto& [name, value] : parameters) {
        encoded.append({OAuthPercentEncoding::encode(name), OAuthPercentEncoding::encode(value)});
    }
    // Pairs compare by name, then value: b="x y", a=2, a=1 come out as "a=1&a=2&b=x%20y".
    std::sort(encoded.begin(), encoded.end());
    QStringList pairs;
    pairs.reserve(encoded.size());
    for (const auto& [name, value] : encoded) {
        pairs.append(name + u'=' + value);
    }
    return pairs.join(u'&');
}

OAuthSigner::Parameters OAuthSigner::parseFormText(const QByteArray& text)
{
    Parameters parameters;
    if (text.isEmpty()) {
        return parameters;
    }
    for (const QByteArray& pair : text.split('&')) {
        // "a=1&&b=2" or a trailing '&' yields empty pieces, which are no parameters.
        if (pair.isEmpty()) {
            continue;
        }
        // Only the first '=' separates: "a=b=c" gives the value "b=c", and a bare "a" gives an
        // empty value. Decoding comes after the split, so an escaped %26 or %3D stays inside its
        // value.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        parameters.append({OAuthPercentEncoding::decode(name, true), OAuthPercentEncoding::decode(value, true)});
    }
    return parameters;
}

OAuthSigner::Parameters OAuthSigner::queryParameters(const QUrl& url)
{
    if (!url.hasQuery()) {
        return {};
    }
    // Asked for fully encoded, so that an '&' escaped inside a value is still %26 when the text is
    // split.
    return parseFormText(url.query(QUrl::FullyEncoded).toLatin1());
}

} // namespace lumora
