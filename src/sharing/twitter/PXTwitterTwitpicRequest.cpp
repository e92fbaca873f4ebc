/*
 * Uploads a picture to a picture host and then has the engine post a status with the picture's
 * address. updateStatus stores the values and calls attempt, which signs a credentials check for
 * the host to make and starts the upload. requestDone either passes the host's text and address to
 * the engine or, like requestFailed, goes to twitPicFailed, which queues another attempt or gives
 * up. The signing methods share oauth_timestamp_ and oauth_nonce_: oauth_signature_base sets them
 * and oauth_authorization_header reads them, so they have to run in that order.
 */
#include "sharing/twitter/PXTwitterTwitpicRequest.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "sharing/oauth/OAHMACSHA1SignatureProvider.h"
#include "sharing/oauth/OAuthEntropy.h"
#include "sharing/oauth/OAuthPercentEncoding.h"
#include "sharing/twitter/PXTwitterEngine.h"
#include "sharing/twitter/PXTwitterEngineDelegate.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>

namespace lumora {

PXTwitterTwitpicRequest::PXTwitterTwitpicRequest(QObject* parent) : QObject(parent) {}

PXTwitterTwitpicRequest::~PXTwitterTwitpicRequest() = default;

void PXTwitterTwitpicRequest::updateStatus(const QImage& image, const QString& status, PXTwitterEngine* engine,
                                           const QString& twitPicKey, PXTwitterEngineDelegate* delegate)
{
    image_ = image;
    status_ = status;
    engine_ = engine;
    twitpicKey_ = twitPicKey;
    delegate_ = delegate;
    // The count belongs to one post, so each new post gets the full number of attempts.
    twitpicRetries_ = 0;
    jpeg_.clear();
    QBuffer buffer(&jpeg_);
    buffer.open(QIODevice::WriteOnly);
    // Encoded once here; later attempts send the same bytes from jpeg_ again.
    image_.save(&buffer, "JPEG", 100);
    attempt();
}

QString PXTwitterTwitpicRequest::verifyCredentialsURL()
{
    return QStringLiteral("https://%1/1/account/verify_credentials.json").arg(BuildSettings::value(settings::TwitterApiHost));
}

QUrl PXTwitterTwitpicRequest::uploadURL()
{
    return QUrl(QStringLiteral("https://%1/2/upload.json").arg(BuildSettings::value(settings::TwitpicApiHost)), QUrl::StrictMode);
}

void PXTwitterTwitpicRequest::attempt()
{
    // engine_ is a QPointer and reads null once the engine is destroyed, which can happen between
    // a failure and its queued retry.
    if (!engine_) {
        return;
    }
    const QString provider = verifyCredentialsURL();
    // The signature covers the GET that the picture host will make to the provider, not the POST
    // sent here. It is made anew for each attempt, so a retry carries a fresh timestamp and nonce.
    const QString echo = oAuthHeaderForMethod(QStringLiteral("GET"), provider, {}, engine_->accessToken().secret(),
                                              engine_->consumer().secret());
    // A boundary that no JPEG or text of ours is likely to hold, new for each attempt.
    const QByteArray boundary = "lumora-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36)
        + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    // Replacing upload_ destroys the previous request, so this method must not be called from
    // within that request's callbacks.
    upload_ = std::make_unique<ServiceRequest>();
    upload_->setHeader("User-Agent", BuildSettings::value(settings::TwitpicUserAgent).toUtf8());
    upload_->setHeader("X-Verify-Credentials-Authorization", echo.toUtf8());
    upload_->setHeader("X-Auth-Service-Provider", provider.toUtf8());
    // The boundary named here has to be the one given to multipartBody, or the host cannot split
    // the body into its parts.
    upload_->setHeader("Content-Type", "multipart/form-data; charset=utf-8; boundary=" + boundary);
    upload_->start("POST", uploadURL(), multipartBody(boundary, status_, twitpicKey_, jpeg_),
                   [this](const ServiceRequest::Reply& reply) { requestDone(reply); },
                   [this](const LMError& error) { requestFailed(error); });
}

QByteArray PXTwitterTwitpicRequest::multipartBody(const QByteArray& boundary, const QString& message, const QString& key,
                                                  const QByteArray& jpeg)
{
    QByteArray body;
    // Each field opens with its own boundary line and ends with a line break, so fields can follow
    // one another directly. Values go in unescaped, which is why the boundary must not occur in
    // them.
    const auto field = [&](const QByteArray& name, const QByteArray& value) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    field("message", message.toUtf8());
    field("key", key.toUtf8());
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"media\"; filename=\"file\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n";
    body += jpeg + "\r\n";
    // The two dashes after the boundary mark the end of the whole body.
    body += "--" + boundary + "--\r\n";
    return body;
}

void PXTwitterTwitpicRequest::requestDone(const ServiceRequest::Reply& reply)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    const QJsonObject object = document.object();
    // Success is judged by the body alone: it must be a JSON object with "url" and "text", both
    // strings. The HTTP status is only carried along in the error, so a 200 with another body is
    // retried like any failure.
    if (reply.body.isEmpty() || error.error != QJsonParseError::NoError || !document.isObject() || !object.contains(u"url")
        || !object.contains(u"text") || !object.value(u"url").isString() || !object.value(u"text").isString()) {
        twitPicFailed(LMError(QStringLiteral("Twitpic"), reply.status, QStringLiteral("The picture host gave no picture address")));
        return;
    }
    const QString url = object.value(u"url").toString();
    if (!engine_) {
        return;
    }
    // From here on the engine's own delegate hears the outcome. The upload is over, so a status
    // that fails to post does not bring a new upload.
    engine_->sendUpdate(postedStatus(object.value(u"text").toString(), url));
}

void PXTwitterTwitpicRequest::requestFailed(const LMError& error)
{
    // Shares one count with the answers requestDone rejects: three failures of each kind make the
    // six that end the post.
    twitPicFailed(error);
}

void PXTwitterTwitpicRequest::twitPicFailed(const LMError& error)
{
    // Counts failures, not retries. The first makes it 1 and announces attempt 2 of 6; the fifth
    // still queues an attempt; the sixth makes it 6, which is over kMaximumRetries, and the
    // delegate is told.
    ++twitpicRetries_;
    if (twitpicRetries_ <= kMaximumRetries) {
        Log::line(QStringLiteral("picture upload failed (%1), attempt %2 of %3 follows")
                      .arg(error.localizedDescription())
                      .arg(twitpicRetries_ + 1)
                      .arg(kMaximumRetries + 1));
        // Not from inside the finished request's own callback.
        QMetaObject::invokeMethod(this, &PXTwitterTwitpicRequest::attempt, Qt::QueuedConnection);
        return;
    }
    Log::line(QStringLiteral("picture upload failed %1 times: %2").arg(twitpicRetries_).arg(error.localizedDescription()));
    if (delegate_) {
        // The identifier is empty because the upload never went through the engine, which is what
        // hands identifiers out.
        delegate_->requestFailed(QString(), error);
    }
}

QString PXTwitterTwitpicRequest::postedStatus(const QString& text, const QString& url)
{
    QString message = text;
    message.replace(QStringLiteral("&#039;"), QStringLiteral("'"));
    // Composed before the cut, so that the length measured here is the one sendUpdate works with
    // when it composes the status again.
    message = message.normalized(QString::NormalizationForm_C);
    // The 1 is for the space. An address of 25 units leaves 140 - 1 - 25 = 114 for the text; one
    // of 139 or more leaves nothing, and the text is dropped entirely.
    const int room = PXTwitterEngine::kStatusLimit - 1 - int(url.size());
    return PXTwitterEngine::leftWithoutSplittingPairs(message, std::max(0, room)) + u' ' + url;
}

// The two secrets come from the caller, while the consumer key, token key and PIN are read from
// engine_, so both have to belong to the same account.
QString PXTwitterTwitpicRequest::oAuthHeaderForMethod(const QString& method, const QString& url, const Parameters& params,
                                                      const QString& tokenSecret, const QString& consumerSecret)
{
    Parameters encoded;
    for (const auto& [name, value] : params) {
        // Encoded once here for both uses, the base string and the header. Names are passed on
        // unencoded.
        encoded.append({name, OAuthPercentEncoding::encode(value)});
    }
    // Has to come before the header is built, because this call sets the timestamp and nonce that
    // the header repeats. Calling it again in between would leave a header that does not match its
    // signature.
    const QString base = oauth_signature_base(method, url, encoded);
    const QString key = OAuthPercentEncoding::encode(consumerSecret) + u'&' + OAuthPercentEncoding::encode(tokenSecret);
    return oauth_authorization_header(OAHMACSHA1SignatureProvider::signClearText(base, key), encoded);
}

// The method and URL are taken as given, with no change of case and no port handling. A query
// inside the URL would be encoded as part of the address rather than sorted in with the
// parameters.
QString PXTwitterTwitpicRequest::oauth_signature_base(const QString& method, const QString& url, const Parameters& params)
{
    OAuthEntropy& entropy = OAuthEntropy::shared();
    const qint64 now = entropy.secondsSinceEpoch();
    oauth_timestamp_ = QString::number(now);
    // Hashes the decimal time followed directly by the random number: 1300000000 and 42 give the
    // SHA-1 of "130000000042". The random part keeps two signatures within one second apart.
    oauth_nonce_ = sha1(QStringLiteral("%1%2").arg(now).arg(entropy.randomNonNegative()));

    Parameters all{
        {QStringLiteral("oauth_timestamp"), oauth_timestamp_},
        {QStringLiteral("oauth_nonce"), oauth_nonce_},
        {QStringLiteral("oauth_signature_method"), OAHMACSHA1SignatureProvider::name()},
        {QStringLiteral("oauth_consumer_key"), engine_ ? engine_->consumer().key() : QString()},
        {QStringLiteral("oauth_version"), QStringLiteral("1.0")},
        {QStringLiteral("oauth_token"), engine_ ? engine_->accessToken().key() : QString()},
    };
    // A token without a PIN sends no verifier, neither here nor in the header.
    const QString pin = engine_ ? engine_->accessToken().pin() : QString();
    if (!pin.isEmpty()) {
        all.append({QStringLiteral("oauth_verifier"), pin});
    }
    all += params;
    // The signature depends on name order. The protocol parameters end up as consumer key, nonce,
    // signature method, timestamp, token, verifier if present, and version, with extra ones sorted
    // in among them.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList pairs;
    for (const auto& [name, value] : all) {
        pairs.append(name + u'=' + value);
    }
    // The joined pairs are encoded as a whole, so an extra value with a space, already %20,
    // appears as %2520.
    return method + u'&' + OAuthPercentEncoding::encode(url) + u'&' + OAuthPercentEncoding::encode(pairs.join(u'&'));
}

// Repeats the parameters that were signed, reading the timestamp and nonce from the last
// oauth_signature_base call. The order differs from the base string, which does no harm because
// the receiver sorts the parameters itself before checking.
QString PXTwitterTwitpicRequest::oauth_authorization_header(const QString& signature, const Parameters& params) const
{
    const auto part = [](const QString& name, const QString& value) {
        return QStringLiteral("%1=\"%2\"").arg(name, OAuthPercentEncoding::encode(value));
    };
    // The realm stands in the header only; it is not part of the base string.
    QStringList parts{QStringLiteral("OAuth realm=\"%1\"").arg(BuildSettings::value(settings::TwitterApiBaseUrl))};
    parts << part(QStringLiteral("oauth_timestamp"), oauth_timestamp_) << part(QStringLiteral("oauth_nonce"), oauth_nonce_)
          << part(QStringLiteral("oauth_signature_method"), OAHMACSHA1SignatureProvider::name())
          << part(QStringLiteral("oauth_consumer_key"), engine_ ? engine_->consumer().key() : QString())
          << part(QStringLiteral("oauth_version"), QStringLiteral("1.0"))
          << part(QStringLiteral("oauth_token"), engine_ ? engine_->accessToken().key() : QString());
    // The same test as in oauth_signature_base. A verifier present in only one of the two places
    // would make the signature fail.
    const QString pin = engine_ ? engine_->accessToken().pin() : QString();
    if (!pin.isEmpty()) {
        parts << part(QStringLiteral("oauth_verifier"), pin);
    }
    Parameters extra = params;
    std::sort(extra.begin(), extra.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, value] : extra) {
        // Extra values were encoded already.
        parts << QStringLiteral("%1=\"%2\"").arg(name, value);
    }
    parts << part(QStringLiteral("oauth_signature"), signature);
    return parts.join(QStringLiteral(", "));
}

QString PXTwitterTwitpicRequest::sha1(const QString& text)
{
    // toHex() writes two digits for each of the 20 hash bytes, which gives the 40 digits.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace lumora
