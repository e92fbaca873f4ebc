/*
 * Posts a status text, with or without a picture, and signs the user in first when no usable token
 * is stored. postUpdate() keeps the text and picture, and authorize() then either goes straight to
 * finishRequest() or starts the chain of request token, authorisation page, PIN and access token,
 * which ends in finishRequest() too. The steps are asynchronous and meet through member state:
 * signingIn_ says whether page events count, signInGeneration_ marks which sign-in they belong to,
 * and windowClosed_ tells the controller's own closing of the panel from the user's. Failures
 * before the post go to twitterFailedAuthorization(), failures of the post to twitterFailed().
 */
#include "sharing/twitter/PXTwitterViewController.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "sharing/ServiceRequest.h"
#include "sharing/SignInPanel.h"
#include "shell/common/EmbeddedBrowser.h"
#include "sharing/oauth/OAuthPercentEncoding.h"
#include "sharing/oauth/OAuthSigner.h"
#include "sharing/twitter/PXTwitterEngine.h"
#include "sharing/twitter/PXTwitterTwitpicRequest.h"
#include "sharing/twitter/PXTwitterViewControllerDelegate.h"
#include "sharing/twitter/TwitterCredentialStore.h"

#include <QPointer>
#include <QStringDecoder>

namespace lumora {

namespace {

// The reply as text, or nothing when it is empty or not UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& data)
{
    if (data.isEmpty()) {
        return std::nullopt;
    }
    // Stateless makes a multi-byte sequence cut off at the end of the data count as an error
    // instead of being held back for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder returns a lazy proxy, and the conversion to QString is what decodes. hasError()
    // means something only after this line, so the type must not become auto.
    QString text = decoder(data);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

PXTwitterViewController::PXTwitterViewController(const QString& accessKey, const QString& accessSecret, const QString& twitpicKey,
                                                 PXTwitterViewControllerDelegate* delegate, QObject* parent)
    : QObject(parent)
    , accessKey_(accessKey)
    , accessSecret_(accessSecret)
    , twitpicKey_(twitpicKey)
    , delegate_(delegate)
{
}

PXTwitterViewController::~PXTwitterViewController()
{
    // The upload refers to the engine; both go before the panel and its page.
    twitpicRequest_.reset();
    twitterEngine_.reset();
    tokenRequest_.reset();
    // panel_ is destroyed after this body has run, so its signals are cut here. Otherwise a
    // closing signal from the dying panel could call windowWillClose() on a half-destroyed
    // controller.
    if (panel_) {
        panel_->disconnect(this);
    }
}

QUrl PXTwitterViewController::requestTokenURL()
{
    return QUrl(QStringLiteral("https://%1/oauth/request_token").arg(BuildSettings::value(settings::TwitterSigninHost)), QUrl::StrictMode);
}

QUrl PXTwitterViewController::accessTokenURL()
{
    return QUrl(QStringLiteral("https://%1/oauth/access_token").arg(BuildSettings::value(settings::TwitterSigninHost)), QUrl::StrictMode);
}

SignInPanel* PXTwitterViewController::panel()
{
    // Built on first use and then kept, so the three connections are made once and later sign-ins
    // reuse the same panel.
    if (!panel_) {
        panel_ = std::make_unique<SignInPanel>(QStringLiteral("Sign in to Twitter"),
                                               QStringList{BuildSettings::value(settings::TwitterApiHost)});
        connect(panel_.get(), &SignInPanel::closing, this, &PXTwitterViewController::windowWillClose);
        connect(panel_.get(), &SignInPanel::pageLoaded, this, &PXTwitterViewController::webViewDidFinishLoad);
        connect(panel_.get(), &SignInPanel::pageFailed, this, &PXTwitterViewController::webViewDidFailLoad);
    }
    return panel_.get();
}

EmbeddedBrowser* PXTwitterViewController::webView()
{
    return panel()->browser();
}

// The text and picture are stored before authorize() because the post goes out later, from a
// callback, and finishRequest() reads them from the members. A second call before then replaces
// them.
void PXTwitterViewController::postUpdate(const QString& text, const QImage& image)
{
    statusUpdate_ = text;
    statusImage_ = image;
    authorize();
}

void PXTwitterViewController::postUpdate(const QString& text)
{
    // A null image is what makes finishRequest() take the text-only path.
    postUpdate(text, QImage());
}

void PXTwitterViewController::authorize()
{
    TwitterCredentialStore::load(this, [this](const std::optional<OATokenPin>& token, const QString& screenName) {
        // Both halves are required: a complete token with an empty screen name still leads to a
        // new sign-in.
        if (token && token->isComplete() && !screenName.isEmpty()) {
            accessToken_ = *token;
            finishRequest();
            return;
        }
        // consumer() throws from inside requestURL() when the key or secret is empty. This runs in
        // the store's callback, so the exception is turned into a delegate call here.
        try {
            requestRequestToken();
        } catch (const Exception& exception) {
            Log::line(QStringLiteral("microblog sign-in cannot start: %1").arg(exception.reason()));
            if (delegate_) {
                delegate_->twitterFailedAuthorization();
            }
        }
    });
}

void PXTwitterViewController::signout()
{
    TwitterCredentialStore::remove();
}

bool PXTwitterViewController::hasStoredCredentials()
{
    return TwitterCredentialStore::hasStoredCredentials();
}

void PXTwitterViewController::showPanel()
{
    panel()->showPanel();
    emit authorizationPageShown();
}

const OAConsumer& PXTwitterViewController::consumer()
{
    // The keys are checked until a consumer has been built. A throw leaves consumer_ empty, so the
    // next call checks again.
    if (!consumer_) {
        if (accessKey_.isEmpty() || accessSecret_.isEmpty()) {
            throw Exception(Exception::InternalInconsistency,
                            QStringLiteral("Set the microblog consumer key and secret (LUMORA_TWITTER_CONSUMER_KEY and "
                                           "LUMORA_TWITTER_CONSUMER_SECRET) before signing in"));
        }
        consumer_ = OAConsumer(accessKey_, accessSecret_);
    }
    return *consumer_;
}

void PXTwitterViewController::requestURL(const QUrl& url, const OATokenPin* token, std::function<void(const QByteArray&)> onSuccess,
                                         std::function<void(int status, const QByteArray&)> onFail)
{
    // The token pointer is read while signing and is not captured by the callbacks, so it need not
    // outlive this call. Signing comes before tokenRequest_ is replaced, so an exception leaves
    // the earlier request object untouched.
    OAuthSigner::Request signing;
    signing.method = "POST";
    signing.url = url;
    signing.token = token;
    signing.verifier = token ? authPin_ : QString();
    const OAuthSigner::Result signature = OAuthSigner::sign(consumer(), signing);

    tokenRequest_ = std::make_unique<ServiceRequest>();
    tokenRequest_->setTimeoutSeconds(kTokenRequestTimeoutSeconds);
    tokenRequest_->setHeader("Authorization", signature.authorizationHeader);
    // The body is empty because the OAuth parameters travel in the Authorization header.
    tokenRequest_->start("POST", url, QByteArray(),
                         [onSuccess, onFail](const ServiceRequest::Reply& reply) {
                             if (reply.isSuccess()) {
                                 onSuccess(reply.body);
                             } else {
                                 onFail(reply.status, reply.body);
                             }
                         },
                         [onFail](const LMError& error) {
                             Log::line(QStringLiteral("microblog token request failed: %1").arg(error.localizedDescription()));
                             // Status 0 stands for no HTTP reply at all. outhTicketFailed() words
                             // its log line by it.
                             onFail(0, QByteArray());
                         });
}

void PXTwitterViewController::requestRequestToken()
{
    // A new sign-in: nothing of an earlier one carries over.
    ++signInGeneration_;
    signingIn_ = true;
    windowClosed_ = false;
    // Must be empty before the reply arrives, because setRequestToken() would attach a leftover
    // PIN to the new request token.
    authPin_.clear();
    requestToken_ = OATokenPin();
    requestURL(requestTokenURL(), nullptr, [this](const QByteArray& data) { setRequestToken(data); },
               [this](int status, const QByteArray& data) { outhTicketFailed(status, data); });
}

void PXTwitterViewController::setRequestToken(const QByteArray& data)
{
    const std::optional<QString> text = decodeUtf8(data);
    // Undecodable text becomes a default token, so the one isComplete() test below covers a bad
    // encoding, an empty body and missing fields.
    const OAToken token = text ? OAToken::fromHTTPResponseBody(*text) : OAToken();
    if (!token.isComplete()) {
        outhTicketFailed(200, data);
        return;
    }
    requestToken_ = OATokenPin(token);
    if (!authPin_.isEmpty()) {
        requestToken_.setPin(authPin_);
    }
    loadAuthorizeUrl();
}

// The common end of a failed sign-in, reached from both token requests and from an address that
// cannot be built. signingIn_ drops first so that later page events are ignored, and windowClosed_
// is set before closePanel() so that windowWillClose() does not report a dismissal by the user as
// well.
void PXTwitterViewController::outhTicketFailed(int status, const QByteArray& data)
{
    Q_UNUSED(data);
    Log::line(status ? QStringLiteral("microblog sign-in refused (HTTP %1)").arg(status) : QStringLiteral("microblog sign-in failed"));
    signingIn_ = false;
    if (delegate_) {
        delegate_->twitterFailedAuthorization();
    }
    windowClosed_ = true;
    closePanel();
}

QUrl PXTwitterViewController::authorizeURLRequest() const
{
    if (!requestToken_.isComplete()) {
        return {};
    }
    QUrl url(QStringLiteral("https://%1/oauth/authorize").arg(BuildSettings::value(settings::TwitterApiHost)), QUrl::StrictMode);
    // The key is percent-encoded so that its own reserved characters stay inside the value: a key
    // "a+b" is sent as "a%2Bb", where a bare plus could be read as a space.
    url.setQuery(QStringLiteral("oauth_token=") + OAuthPercentEncoding::encode(requestToken_.key()), QUrl::StrictMode);
    return url;
}

void PXTwitterViewController::loadAuthorizeUrl()
{
    const QUrl url = authorizeURLRequest();
    if (url.isEmpty()) {
        outhTicketFailed(0, QByteArray());
        return;
    }
    // This loads the page without showing the panel. webViewDidFinishLoad() shows it once there is
    // a page the user has to act on.
    webView()->load(url);
}

bool PXTwitterViewController::isAuthorizationPage(const QUrl& url) const
{
    // The path must match exactly, so "/oauth/authorize/" is refused, while the query is not
    // looked at. The host is compared through SignInPanel's authority form on both sides.
    return url.scheme() == u"https" && url.path() == u"/oauth/authorize"
        && SignInPanel::authorityOf(url) == SignInPanel::authorityOfHost(BuildSettings::value(settings::TwitterApiHost));
}

void PXTwitterViewController::webViewDidFinishLoad(const QUrl& url)
{
    if (!signingIn_) {
        return;
    }
    // Only the service's own authorisation page over https is read for a PIN.
    if (!isAuthorizationPage(url)) {
        showPanel();
        return;
    }
    // Page text arrives later, so the state of this moment is captured and compared again in the
    // callback. The result is dropped if the controller is gone, the sign-in was replaced or
    // ended, or the browser has moved to another address.
    const int generation = signInGeneration_;
    QPointer<PXTwitterViewController> self(this);
    panel()->browser()->toPlainText([self, generation, url](const QString& text) {
        if (!self || generation != self->signInGeneration_ || !self->signingIn_ || self->panel()->browser()->url() != url) {
            return;
        }
        const QString pin = locateAuthPin(text.toUtf8());
        if (pin.isEmpty()) {
            self->showPanel();
            return;
        }
        // The order matters: the PIN is stored first because requestURL() reads it as the
        // verifier, signingIn_ drops so that another pending read cannot start a second exchange,
        // and windowClosed_ is set before the panel closes.
        self->authPin_ = pin;
        self->signingIn_ = false;
        self->windowClosed_ = true;
        self->closePanel();
        self->requestAccessToken();
    });
}

void PXTwitterViewController::webViewDidFailLoad(const QUrl& url, const QString& error)
{
    if (!signingIn_) {
        return;
    }
    // The address can carry the request token in its query, so it passes through
    // Log::redactedUrl() before it is logged.
    Log::line(QStringLiteral("microblog authorisation page did not load (%1): %2").arg(Log::redactedUrl(url.toString()), error));
    signingIn_ = false;
    if (delegate_) {
        delegate_->twitterFailedAuthorization();
    }
    windowClosed_ = true;
    closePanel();
}

// The exchange starts from a browser callback, so an Exception from signing is caught here and
// takes the same failure path as a refused request.
void PXTwitterViewController::requestAccessToken()
{
    try {
        requestURL(accessTokenURL(), &requestToken_, [this](const QByteArray& data) { setAccessToken(data); },
                   [this](int status, const QByteArray& data) { outhTicketFailed(status, data); });
    } catch (const Exception& exception) {
        Log::line(QStringLiteral("microblog sign-in cannot go on: %1").arg(exception.reason()));
        outhTicketFailed(0, QByteArray());
    }
}

void PXTwitterViewController::setAccessToken(const QByteArray& data)
{
    const std::optional<QString> text = decodeUtf8(data);
    const OAToken token = text ? OAToken::fromHTTPResponseBody(*text) : OAToken();
    if (!token.isComplete()) {
        // A reply that gives no whole token is no sign-in, whatever its status said.
        outhTicketFailed(200, data);
        return;
    }
    // Dereferencing text relies on a default OAToken not being complete: without decoded text the
    // method has already returned.
    const QString screenName = extractUsernameFromHTTPBody(*text);
    accessToken_ = OATokenPin(token, authPin_);
    // The post goes out whether or not the token was kept, since finishRequest() uses accessToken_
    // from memory. The delegate hears about NotKept before the post starts.
    TwitterCredentialStore::store(accessToken_, screenName, this, [this](TwitterCredentialStore::StoreResult result) {
        if (result == TwitterCredentialStore::StoreResult::NotKept && delegate_) {
            delegate_->twitterCredentialsNotKept();
        }
        finishRequest();
    });
}

QString PXTwitterViewController::extractUsernameFromHTTPBody(const QString& body)
{
    for (const QString& part : body.split(u'&')) {
        // Exactly two pieces are required. "oauth_token=x&screen_name=ann" gives "ann", but
        // "screen_name=a=b" splits into three and is passed over. An empty result means the next
        // authorize() signs in again.
        const QStringList pieces = part.split(u'=');
        if (pieces.size() == 2 && pieces.at(0) == u"screen_name") {
            return pieces.at(1);
        }
    }
    return {};
}

QString PXTwitterViewController::locateAuthPin(const QByteArray& utf8Text)
{
    int run = 0;
    for (qsizetype i = 0; i < utf8Text.size(); ++i) {
        const char c = utf8Text.at(i);
        if (c >= '0' && c <= '9') {
            ++run;
            continue;
        }
        // Tested when a run ends, so longer numbers do not match: "12345678" reaches 8 and is
        // skipped. In "PIN: 1234567 " the closing space is at index 12 and the PIN is the 7 bytes
        // from index 5. Bytes of non-ASCII characters also end a run.
        if (run == 7) {
            return QString::fromLatin1(utf8Text.mid(i - 7, 7));
        }
        run = 0;
    }
    return {};
}

void PXTwitterViewController::finishRequest()
{
    // The picture upload refers to the engine, so it goes before the engine is replaced.
    twitpicRequest_.reset();
    // The cast is needed because the delegate base is private: make_unique could not convert a
    // plain this pointer to it from outside the class.
    twitterEngine_ = std::make_unique<PXTwitterEngine>(static_cast<PXTwitterEngineDelegate*>(this));
    twitterEngine_->setAccessToken(accessToken_);
    try {
        twitterEngine_->setConsumer(consumer());
    } catch (const Exception& exception) {
        Log::line(QStringLiteral("microblog post cannot go out: %1").arg(exception.reason()));
        requestFailed(QString(), LMError(QStringLiteral("LMErrorDomain"), 0, exception.reason()));
        return;
    }
    if (statusImage_.isNull()) {
        // An empty identifier is taken as a post that could not start, and is reported through the
        // same path as a post that failed later.
        if (twitterEngine_->sendUpdate(statusUpdate_).isEmpty()) {
            requestFailed(QString(), LMError::urlError(LMURLErrorBadURL, QStringLiteral("The microblog's address is no URL")));
        }
        return;
    }
    twitpicRequest_ = std::make_unique<PXTwitterTwitpicRequest>();
    twitpicRequest_->updateStatus(statusImage_, statusUpdate_, twitterEngine_.get(), twitpicKey_,
                                  static_cast<PXTwitterEngineDelegate*>(this));
}

void PXTwitterViewController::requestSucceeded(const QString& connectionIdentifier)
{
    Q_UNUSED(connectionIdentifier);
    if (delegate_) {
        delegate_->twitterSucceeded();
    }
}

// Called by the engine or the picture upload as their delegate, and directly by finishRequest()
// when a post cannot start.
void PXTwitterViewController::requestFailed(const QString& connectionIdentifier, const LMError& error)
{
    Q_UNUSED(connectionIdentifier);
    Log::line(QStringLiteral("microblog post failed: %1 %2 %3").arg(error.domain()).arg(error.code()).arg(error.localizedDescription()));
    if (delegate_) {
        delegate_->twitterFailed();
    }
}

void PXTwitterViewController::windowWillClose()
{
    // The controller sets windowClosed_ before it closes the panel itself, so getting past this
    // line means the user closed it.
    if (windowClosed_) {
        return;
    }
    // The listener closed the panel: this sign-in is over, whatever its page does next.
    signingIn_ = false;
    // A text read still pending from the closed page no longer matches this number and is dropped.
    ++signInGeneration_;
    if (panel_) {
        panel_->browser()->stop();
    }
    if (delegate_) {
        delegate_->twitterWindowDismissed();
    }
}

void PXTwitterViewController::closePanel()
{
    // Tests the member rather than calling panel(), so a sign-in that failed before any page was
    // loaded does not build a panel just to close it. Callers set windowClosed_ first.
    if (panel_) {
        panel_->browser()->stop();
        panel_->close();
    }
}

} // namespace lumora
