#pragma once

#include "sharing/ServiceRequest.h"
#include "sharing/twitter/PXTwitterEngine.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

namespace lumora {

class PXTwitterEngineDelegate;

// One picture post: the picture goes to the picture host with OAuth Echo (the host checks the
// listener's microblog credentials with the provider named in the request), then the engine
// posts the host's text followed by the picture's address. A failed upload is tried again,
// at once, up to 5 times; the sixth failure is reported to the delegate as a failed request.
class PXTwitterTwitpicRequest : public QObject {
    Q_OBJECT
public:
    using Parameters = QList<QPair<QString, QString>>;

    static constexpr int kMaximumRetries = 5;

    explicit PXTwitterTwitpicRequest(QObject* parent = nullptr);
    ~PXTwitterTwitpicRequest() override;

    // Keeps the values and starts the first attempt. The engine and the delegate are not
    // owned: the sign-in controller keeps both for the whole post.
    void updateStatus(const QImage& image, const QString& status, PXTwitterEngine* engine, const QString& twitPicKey,
                      PXTwitterEngineDelegate* delegate);

    // The OAuth Echo Authorization value for the method and URL, signed with the engine's
    // consumer and access token; extra parameters are added as given.
    QString oAuthHeaderForMethod(const QString& method, const QString& url, const Parameters& params,
                                 const QString& tokenSecret, const QString& consumerSecret);
    // Makes a fresh timestamp and nonce and answers the base string.
    QString oauth_signature_base(const QString& method, const QString& url, const Parameters& params);
    QString oauth_authorization_header(const QString& signature, const Parameters& params) const;
    // 40 lower-case hexadecimal digits of the text's UTF-8 SHA-1.
    static QString sha1(const QString& text);

    // The credentials check the picture host asks the provider for.
    static QString verifyCredentialsURL();
    static QUrl uploadURL();
    static QByteArray multipartBody(const QByteArray& boundary, const QString& message, const QString& key, const QByteArray& jpeg);
    // The status posted after an upload: the host's text (with "&#039;" back to "'") cut so
    // that a space and the whole address still fit in a status, then the space and address.
    static QString postedStatus(const QString& text, const QString& url);

    const QString& oauthNonce() const { return oauth_nonce_; }
    const QString& oauthTimestamp() const { return oauth_timestamp_; }
    int twitpicRetries() const { return twitpicRetries_; }

private:
    void attempt();
    void requestDone(const ServiceRequest::Reply& reply);
    void requestFailed(const LMError& error);
    void twitPicFailed(const LMError& error);

    QString oauth_nonce_;
    QString oauth_timestamp_;
    QString status_;
    QImage image_;
    QByteArray jpeg_;
    QPointer<PXTwitterEngine> engine_;
    QString twitpicKey_;
    PXTwitterEngineDelegate* delegate_ = nullptr;
    int twitpicRetries_ = 0;
    std::unique_ptr<ServiceRequest> upload_;
};

} // namespace lumora
