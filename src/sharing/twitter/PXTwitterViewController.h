#pragma once

#include "sharing/oauth/OAConsumer.h"
#include "sharing/oauth/OATokenPin.h"
#include "sharing/twitter/PXTwitterEngineDelegate.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>


namespace lumora {

class EmbeddedBrowser;
class LMError;
class PXTwitterEngine;
class PXTwitterTwitpicRequest;
class PXTwitterViewControllerDelegate;
class ServiceRequest;
class SignInPanel;

// The microblog client's controller: posts a text (with a picture or not) with the stored
// sign-in, or first signs the listener in with OAuth 1.0 and a PIN: a request token, the
// service's authorisation page in a panel, the 7-digit PIN read from the page the service
// shows once access is allowed, the access token, kept in the secret store, then the post.
// Outcomes go to the delegate (not owned; it outlives the controller). Every post reads the
// store afresh, so one controller may post several times.
class PXTwitterViewController : public QObject, private PXTwitterEngineDelegate {
    Q_OBJECT
public:
    static constexpr int kTokenRequestTimeoutSeconds = 10;

    PXTwitterViewController(const QString& accessKey, const QString& accessSecret, const QString& twitpicKey,
                            PXTwitterViewControllerDelegate* delegate, QObject* parent = nullptr);
    ~PXTwitterViewController() override;

    void postUpdate(const QString& text, const QImage& image);
    void postUpdate(const QString& text);
    // Posts with the stored sign-in, or signs in first.
    void authorize();

    static void signout();
    static bool hasStoredCredentials();

    void showPanel();
    // The OAuth consumer; an empty key or secret is a programming error (Exception).
    const OAConsumer& consumer();

    // One token request: POST, signed with the consumer and the token (none for the request
    // token), the PIN as verifier once there is one.
    void requestURL(const QUrl& url, const OATokenPin* token, std::function<void(const QByteArray&)> onSuccess,
                    std::function<void(int status, const QByteArray&)> onFail);
    // The authorisation page's address for the request token; empty without a whole token.
    QUrl authorizeURLRequest() const;
    void loadAuthorizeUrl();

    void requestRequestToken();
    void setRequestToken(const QByteArray& data);
    void outhTicketFailed(int status, const QByteArray& data);
    void requestAccessToken();
    void setAccessToken(const QByteArray& data);
    // The screen_name value of a token reply, as it stands (not decoded); empty when none.
    static QString extractUsernameFromHTTPBody(const QString& body);
    // The PIN of a page's text: the first run of exactly 7 ASCII digits that something
    // other than a digit follows; empty when there is none.
    static QString locateAuthPin(const QByteArray& utf8Text);
    void finishRequest();

    QString statusUpdate() const { return statusUpdate_; }
    const QImage& statusImage() const { return statusImage_; }
    const OATokenPin& requestToken() const { return requestToken_; }
    const OATokenPin& accessToken() const { return accessToken_; }
    bool windowClosed() const { return windowClosed_; }
    SignInPanel* panel();
    EmbeddedBrowser* webView();
    PXTwitterEngine* twitterEngine() const { return twitterEngine_.get(); }
    PXTwitterTwitpicRequest* twitpicRequest() const { return twitpicRequest_.get(); }

    static QUrl requestTokenURL();
    static QUrl accessTokenURL();

signals:
    // Each step of a sign-in, for whoever watches (tests, screenshots).
    void authorizationPageShown();

private:
    void requestSucceeded(const QString& connectionIdentifier) override;
    void requestFailed(const QString& connectionIdentifier, const LMError& error) override;

    void webViewDidFinishLoad(const QUrl& url);
    void webViewDidFailLoad(const QUrl& url, const QString& error);
    void windowWillClose();
    void closePanel();
    bool isAuthorizationPage(const QUrl& url) const;

    QString accessKey_;
    QString accessSecret_;
    QString twitpicKey_;
    PXTwitterViewControllerDelegate* delegate_;
    std::optional<OAConsumer> consumer_;
    OATokenPin requestToken_;
    OATokenPin accessToken_;
    QString authPin_;
    QString statusUpdate_;
    QImage statusImage_;
    std::unique_ptr<PXTwitterEngine> twitterEngine_;
    std::unique_ptr<PXTwitterTwitpicRequest> twitpicRequest_;
    std::unique_ptr<ServiceRequest> tokenRequest_;
    std::unique_ptr<SignInPanel> panel_;
    bool windowClosed_ = false;
    // A sign-in is under way: its pages are read, its panel may show.
    bool signingIn_ = false;
    // Bumped at each sign-in: page text read for an earlier one is dropped.
    int signInGeneration_ = 0;
};

} // namespace lumora
