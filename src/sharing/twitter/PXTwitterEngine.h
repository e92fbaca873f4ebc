#pragma once

#include "sharing/ServiceRequest.h"
#include "sharing/oauth/OAConsumer.h"
#include "sharing/oauth/OATokenPin.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

namespace lumora {

class PXTwitterEngineDelegate;

// The signed microblog REST client: every request goes over https to the API domain (the API
// host followed by "/1"), carries an OAuth 1.0 Authorization header for the consumer and the
// access token, the three client headers, and for POSTs the client's source token; no cookies.
// Reports reach the delegate (not owned; its owner outlives the engine) from the event loop.
class PXTwitterEngine : public QObject {
    Q_OBJECT
public:
    static inline const QString ClientVersion = QStringLiteral("1.0");
    // A status longer than this many UTF-16 units is cut.
    static constexpr int kStatusLimit = 140;
    static inline const QByteArray MultipartBoundary = QByteArrayLiteral("----------------------------259033db27b4");

    // Takes the API domain, client name, address and source token from the settings.
    explicit PXTwitterEngine(PXTwitterEngineDelegate* delegate, QObject* parent = nullptr);
    ~PXTwitterEngine() override;

    const OAConsumer& consumer() const { return consumer_; }
    void setConsumer(const OAConsumer& consumer) { consumer_ = consumer; }
    const OATokenPin& accessToken() const { return accessToken_; }
    void setAccessToken(const OATokenPin& token) { accessToken_ = token; }

    QString apiDomain() const { return apiDomain_; }
    void setAPIDomain(const QString& domain) { apiDomain_ = domain; }
    void setClientName(const QString& name, const QString& version, const QString& url, const QString& token);
    QString clientName() const { return clientName_; }
    QString clientURL() const { return clientURL_; }
    QString clientSourceToken() const { return clientSourceToken_; }

    // The one road of every request: method, path below the API domain, body (a form for
    // POSTs), the content type of that body. Answers the request's identifier, or an empty
    // string when the address is no URL (nothing is sent then).
    QString sendRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                        const QByteArray& contentType = QByteArrayLiteral("application/x-www-form-urlencoded"));

    // statuses/update.xml with the text brought to its composed form and cut to 140 units.
    QString sendUpdate(const QString& status);
    // The status with media in one multipart POST to the upload host.
    QString uploadImage(const QImage& image, const QString& status);

    // What sendUpdate posts of a text: composed (NFC), at most 140 UTF-16 units, never half of
    // a surrogate pair.
    static QString statusText(const QString& status);
    // A text as the status body encodes it: UTF-8, with every character that is not allowed in
    // a URL and each of ";/?:@&=$+{}<>," percent-encoded.
    static QByteArray encodeBodyValue(const QString& text);
    // At most `limit` UTF-16 units of the text, one fewer when the cut would split a pair.
    static QString leftWithoutSplittingPairs(const QString& text, int limit);

    int openRequestCount() const { return static_cast<int>(requests_.size()); }

private:
    QString start(const QByteArray& method, const QUrl& url, QByteArray body, const QByteArray& contentType);
    void finished(const QString& identifier, const ServiceRequest::Reply& reply);
    void failed(const QString& identifier, const LMError& error);

    PXTwitterEngineDelegate* delegate_;
    OAConsumer consumer_;
    OATokenPin accessToken_;
    QString apiDomain_;
    QString clientName_;
    QString clientVersion_;
    QString clientURL_;
    QString clientSourceToken_;
    std::map<QString, std::unique_ptr<ServiceRequest>> requests_;
};

} // namespace lumora
