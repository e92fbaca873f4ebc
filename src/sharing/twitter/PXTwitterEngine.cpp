/*
 * Sends signed requests and reports each outcome to the delegate under the identifier handed out
 * at the start. sendUpdate goes through sendRequest, which builds the address and adds the source
 * token, while uploadImage builds its own address and multipart body; both end in start, which
 * signs, stores and launches. requests_ owns a request from launch until finished or failed
 * removes it, and the delegate is told only after that. The consumer and access token have to be
 * set beforehand, because start signs at once with the values it finds.
 */
#include "sharing/twitter/PXTwitterEngine.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "sharing/oauth/OAuthSigner.h"
#include "sharing/twitter/PXTwitterEngineDelegate.h"

#include <QBuffer>
#include <QUuid>

namespace lumora {

// The "/1" is part of apiDomain_, so a caller of setAPIDomain has to supply the version path as
// well. uploadImage does not use this field and keeps to its own host setting.
PXTwitterEngine::PXTwitterEngine(PXTwitterEngineDelegate* delegate, QObject* parent)
    : QObject(parent)
    , delegate_(delegate)
    , apiDomain_(BuildSettings::value(settings::TwitterApiHost) + QStringLiteral("/1"))
{
    setClientName(BuildSettings::value(settings::TwitterClientName), ClientVersion, BuildSettings::value(settings::TwitterClientUrl),
                  BuildSettings::value(settings::TwitterClientSource));
}

PXTwitterEngine::~PXTwitterEngine() = default;

void PXTwitterEngine::setClientName(const QString& name, const QString& version, const QString& url, const QString& token)
{
    clientName_ = name;
    clientVersion_ = version;
    clientURL_ = url;
    clientSourceToken_ = token;
}

QString PXTwitterEngine::sendRequest(const QByteArray& method, const QString& path, const QByteArray& body, const QByteArray& contentType)
{
    const QUrl url(QStringLiteral("https://%1/%2").arg(apiDomain_, path), QUrl::StrictMode);
    QByteArray content = body;
    // The source token joins the body before start parses it, so it is covered by the signature
    // like the other form fields.
    if (method == "POST" && !clientSourceToken_.isEmpty()) {
        content += (body.isEmpty() ? "?" : "&") + QByteArrayLiteral("source=") + encodeBodyValue(clientSourceToken_);
    }
    return start(method, url, content, contentType);
}

QString PXTwitterEngine::start(const QByteArray& method, const QUrl& url, QByteArray body, const QByteArray& contentType)
{
    // The empty identifier is the only sign of this failure; the delegate hears nothing.
    if (!url.isValid() || url.host().isEmpty()) {
        return {};
    }
    OAuthSigner::Request signing;
    signing.method = method;
    signing.url = url;
    signing.token = &accessToken_;
    // Only form fields belong in an OAuth signature. For a multipart body the signature covers the
    // method, the address and the protocol parameters, not the content.
    const bool form = contentType.startsWith("application/x-www-form-urlencoded");
    if (form) {
        // Parsing undoes the body's encoding and the signer applies its own stricter one. A '!'
        // travels in the body as itself but is signed as %21, so the body text must not be signed
        // directly.
        signing.formFields = OAuthSigner::parseFormText(body);
    }
    const OAuthSigner::Result signature = OAuthSigner::sign(consumer_, signing);

    auto request = std::make_unique<ServiceRequest>(this);
    request->setHeader("Authorization", signature.authorizationHeader);
    request->setHeader("X-Twitter-Client", clientName_.toUtf8());
    request->setHeader("X-Twitter-Client-Version", clientVersion_.toUtf8());
    request->setHeader("X-Twitter-Client-URL", clientURL_.toUtf8());
    if (method == "POST") {
        request->setHeader("Content-Type", contentType);
    }
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Taken before the move, which leaves request empty. The entry goes into the map before the
    // launch because finished and failed ignore an identifier they cannot find there.
    ServiceRequest* raw = request.get();
    requests_.emplace(identifier, std::move(request));
    raw->start(method, url, method == "POST" ? body : QByteArray(),
               [this, identifier](const ServiceRequest::Reply& reply) { finished(identifier, reply); },
               [this, identifier](const LMError& error) { failed(identifier, error); });
    return identifier;
}

QString PXTwitterEngine::sendUpdate(const QString& status)
{
    return sendRequest("POST", QStringLiteral("statuses/update.%1").arg(QStringLiteral("xml")),
                       QByteArrayLiteral("status=") + encodeBodyValue(statusText(status)));
}

QString PXTwitterEngine::uploadImage(const QImage& image, const QString& status)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    const QByteArray boundary = MultipartBoundary;
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"media_data[]\"; filename=\"1.jpg\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    // The picture travels as base64 text, whose alphabet has no '-', so the fixed boundary cannot
    // turn up inside it.
    body += jpeg.toBase64() + "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"status\"\r\n\r\n";
    body += status.toUtf8() + "\r\n";
    body += "--" + boundary + "--\r\n";
    const QUrl url(QStringLiteral("https://%1/1/statuses/update_with_media.json").arg(BuildSettings::value(settings::TwitterUploadHost)),
                   QUrl::StrictMode);
    return start("POST", url, body, "multipart/form-data; boundary=" + boundary);
}

void PXTwitterEngine::finished(const QString& identifier, const ServiceRequest::Reply& reply)
{
    auto found = requests_.find(identifier);
    if (found == requests_.end()) {
        return;
    }
    // Dropped after this callback returns: the request is still on the stack.
    found->second.release()->deleteLater();
    // Removed before the delegate is called, so openRequestCount() no longer includes this request
    // and the delegate can start another one from its callback.
    requests_.erase(found);
    if (!delegate_) {
        return;
    }
    // Everything below 400 counts as success, redirect statuses included; the reply's body is not
    // looked at.
    if (reply.status < 400) {
        delegate_->requestSucceeded(identifier);
    } else {
        delegate_->requestFailed(identifier, LMError(QStringLiteral("HTTP"), reply.status,
                                                      QStringLiteral("The service answered HTTP %1").arg(reply.status)));
    }
}

void PXTwitterEngine::failed(const QString& identifier, const LMError& error)
{
    auto found = requests_.find(identifier);
    if (found == requests_.end()) {
        return;
    }
    found->second.release()->deleteLater();
    requests_.erase(found);
    if (delegate_) {
        delegate_->requestFailed(identifier, error);
    }
}

QString PXTwitterEngine::statusText(const QString& status)
{
    // Composing comes before cutting, so that an 'e' with a combining accent counts as one unit
    // and is not parted from its accent by the limit.
    return leftWithoutSplittingPairs(status.normalized(QString::NormalizationForm_C), kStatusLimit);
}

QString PXTwitterEngine::leftWithoutSplittingPairs(const QString& text, int limit)
{
    if (limit <= 0) {
        return {};
    }
    if (text.size() <= limit) {
        return text;
    }
    // Index limit - 1 is the last unit that would be kept. With a limit of 140 and a high
    // surrogate at index 139, its partner at 140 would be lost, so the cut moves to 139.
    const int cut = text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    return text.left(cut);
}

QByteArray PXTwitterEngine::encodeBodyValue(const QString& text)
{
    // Left as they are: letters, digits and the URL characters outside the encoded list.
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("!'()*-._~"));
}

} // namespace lumora
