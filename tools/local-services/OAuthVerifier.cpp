/*
 * Rebuilds the OAuth 1.0 signature of a request and compares it with the one the client sent. The
 * Authorization value is first read into a map, and the consumer, signature method, timestamp,
 * nonce and token are checked before any signature is computed. Then the address and all signed
 * parameters are brought into one normal form, since client and service must arrive at the same
 * bytes. Accepted nonces stay in the object, so replays are noticed only by the same verifier
 * instance.
 */
#include "local-services/OAuthVerifier.h"

#include <QList>
#include <QMessageAuthenticationCode>
#include <QPair>
#include <QUrl>

#include <algorithm>

namespace lumora::services {

namespace {

using Pair = QPair<QString, QString>;

// The plus signs must become spaces before percent decoding; the other way round, an encoded plus
// (%2B) would also end up as a space.
QString decode(QByteArray text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.replace('+', ' ')));
}

// Gives a list and not a map because repeated names all count in the signature. An item without an
// equals sign becomes a name with an empty value.
QList<Pair> formPairs(const QByteArray& text)
{
    QList<Pair> pairs;
    for (const QByteArray& item : text.split('&')) {
        if (item.isEmpty()) {
            continue;
        }
        const qsizetype equals = item.indexOf('=');
        pairs.append({decode(equals < 0 ? item : item.left(equals)), decode(equals < 0 ? QByteArray() : item.mid(equals + 1))});
    }
    return pairs;
}

} // namespace

OAuthVerifier::OAuthVerifier(QString consumerKey, QString consumerSecret)
    : consumerKey_(std::move(consumerKey))
    , consumerSecret_(std::move(consumerSecret))
{
}

// Works on UTF-8 bytes and leaves only letters, digits and - . _ ~ as they are. The hex digits
// must be upper case for signatures to agree: a space gives %20, é gives %C3%A9.
QString OAuthVerifier::encode(const QString& text)
{
    QString out;
    for (const unsigned char byte : text.toUtf8()) {
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.'
            || byte == '_' || byte == '~') {
            out += QChar(byte);
        } else {
            out += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

// Another scheme gives an empty map, which verify reports as a missing authorization. The commas
// are split before decoding, so a %2C inside a value survives. Unlike in form data, a plus sign
// stays a plus sign here.
OAuthVerifier::Parameters OAuthVerifier::parseAuthorization(const QByteArray& value)
{
    Parameters parameters;
    QByteArray rest = value.trimmed();
    if (!rest.startsWith("OAuth ")) {
        return parameters;
    }
    rest = rest.mid(6);
    for (const QByteArray& item : rest.split(',')) {
        const QByteArray part = item.trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals <= 0) {
            continue;
        }
        QByteArray quoted = part.mid(equals + 1).trimmed();
        if (quoted.size() >= 2 && quoted.startsWith('"') && quoted.endsWith('"')) {
            quoted = quoted.mid(1, quoted.size() - 2);
        }
        parameters.insert(QString::fromLatin1(part.left(equals).trimmed()), QString::fromUtf8(QByteArray::fromPercentEncoding(quoted)));
    }
    return parameters;
}

OAuthVerifier::Outcome OAuthVerifier::verify(const QByteArray& method, const QString& url, const QByteArray& authorization,
                                             const QByteArray& formBody, const TokenSecrets& secrets)
{
    Outcome outcome;
    outcome.oauth = parseAuthorization(authorization);
    const Parameters& oauth = outcome.oauth;
    if (oauth.isEmpty()) {
        outcome.reason = QStringLiteral("no OAuth authorization");
        return outcome;
    }
    if (oauth.value(QStringLiteral("oauth_consumer_key")) != consumerKey_) {
        outcome.reason = QStringLiteral("unknown consumer");
        return outcome;
    }
    if (oauth.value(QStringLiteral("oauth_signature_method")) != u"HMAC-SHA1") {
        outcome.reason = QStringLiteral("unsupported signature method");
        return outcome;
    }
    bool ok = false;
    const qint64 timestamp = oauth.value(QStringLiteral("oauth_timestamp")).toLongLong(&ok);
    // The window reaches both ways: a clock 600 seconds off passes, 601 does not.
    if (!ok || std::abs(timestamp - QDateTime::currentSecsSinceEpoch()) > kTimestampWindow) {
        outcome.reason = QStringLiteral("timestamp out of range");
        return outcome;
    }
    const QString nonce = oauth.value(QStringLiteral("oauth_nonce"));
    // Nonce and timestamp are remembered together, so the same nonce with a different timestamp
    // counts as new.
    if (nonce.isEmpty() || seenNonces_.contains(nonce + u'/' + QString::number(timestamp))) {
        outcome.reason = QStringLiteral("nonce missing or used before");
        return outcome;
    }
    QString tokenSecret;
    if (oauth.contains(QStringLiteral("oauth_token"))) {
        const std::optional<QString> secret = secrets(oauth.value(QStringLiteral("oauth_token")));
        if (!secret) {
            outcome.reason = QStringLiteral("unknown token");
            return outcome;
        }
        tokenSecret = *secret;
    }

    const QUrl address(url);
    QString base = address.scheme().toLower() + QStringLiteral("://") + address.host().toLower();
    const int port = address.port();
    if (port >= 0 && !(address.scheme() == u"https" && port == 443) && !(address.scheme() == u"http" && port == 80)) {
        base += u':' + QString::number(port);
    }
    base += address.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/") : address.path(QUrl::FullyEncoded);

    QList<Pair> all = formPairs(address.query(QUrl::FullyEncoded).toLatin1()) + formPairs(formBody);
    for (auto it = oauth.constBegin(); it != oauth.constEnd(); ++it) {
        // The signature cannot cover itself, and OAuth leaves realm out of the signed parameters.
        if (it.key() != u"oauth_signature" && it.key() != u"realm") {
            all.append({it.key(), it.value()});
        }
    }
    QList<Pair> encoded;
    for (const Pair& pair : all) {
        encoded.append({encode(pair.first), encode(pair.second)});
    }
    // Sorts the encoded pairs by name and then by value, as text, so a=10 comes before a=2.
    std::sort(encoded.begin(), encoded.end());
    QStringList joined;
    for (const Pair& pair : encoded) {
        joined.append(pair.first + u'=' + pair.second);
    }
    // The parameters are encoded a second time here, so a space in a value shows up as %2520 and
    // the joining = and & as %3D and %26.
    const QString baseString = QString::fromLatin1(method.toUpper()) + u'&' + encode(base) + u'&' + encode(joined.join(u'&'));
    // The ampersand stays even when there is no token, in which case the key ends with it.
    const QByteArray key = (encode(consumerSecret_) + u'&' + encode(tokenSecret)).toUtf8();
    const QByteArray expected = QMessageAuthenticationCode::hash(baseString.toUtf8(), key, QCryptographicHash::Sha1).toBase64();
    if (expected != oauth.value(QStringLiteral("oauth_signature")).toLatin1()) {
        outcome.reason = QStringLiteral("signature does not match");
        return outcome;
    }
    // Recorded only after the signature matched, so a refused request does not use up its nonce.
    seenNonces_.insert(nonce + u'/' + QString::number(timestamp));
    outcome.valid = true;
    return outcome;
}

} // namespace lumora::services
