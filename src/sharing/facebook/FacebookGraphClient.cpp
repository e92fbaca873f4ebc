/*
 * Obtains an access token through memory, the token cache or a login window, and posts to the
 * Graph address with it. A login ends when the redirect is intercepted, the panel closes or its
 * page fails; loginOpen_ marks it as undecided, so that the first of these settles it and the
 * later ones are ignored. A token from the redirect goes into token_ and then into the cache, and
 * finishLogin closes the window and reports. Posts read token_ as it stands when they are built,
 * so a token has to be obtained first. Each post lives in requests_ until its reply or error
 * arrives.
 */
#include "sharing/facebook/FacebookGraphClient.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "sharing/ServiceRequest.h"
#include "sharing/SignInPanel.h"
#include "shell/common/EmbeddedBrowser.h"
#include "sharing/facebook/FacebookGraphClientDelegate.h"
#include "sharing/facebook/FacebookTokenCache.h"
#include "sharing/oauth/OAuthPercentEncoding.h"

#include <QBuffer>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace lumora {

namespace {

QUrl redirectURL()
{
    return QUrl(BuildSettings::value(settings::FacebookRedirectUrl), QUrl::StrictMode);
}

// Percent-encoded text is plain ASCII, so the Latin-1 conversion loses nothing.
QByteArray formValue(const QString& value)
{
    return OAuthPercentEncoding::encode(value).toLatin1();
}

} // namespace

FacebookGraphClient::FacebookGraphClient(const QString& applicationIdentifier, FacebookGraphClientDelegate* delegate, QObject* parent)
    : QObject(parent)
    , applicationIdentifier_(applicationIdentifier)
    , delegate_(delegate)
{
}

// The panel is a member and is still alive while this body runs. Its signals and its interceptor
// lead back into this object, so they are detached before the members go.
FacebookGraphClient::~FacebookGraphClient()
{
    requests_.clear();
    if (panel_) {
        panel_->disconnect(this);
        panel_->setInterceptor({});
    }
}

QUrl FacebookGraphClient::loginURL(const QStringList& permissions) const
{
    QUrl url(BuildSettings::value(settings::FacebookWebBaseUrl) + QStringLiteral("dialog/oauth"), QUrl::StrictMode);
    // All three values go into one arg call, which fills the markers in a single pass. With
    // chained calls, a "%2C" inside an encoded value would be taken for the marker %2.
    url.setQuery(QStringLiteral("client_id=%1&redirect_uri=%2&scope=%3&response_type=token")
                     .arg(OAuthPercentEncoding::encode(applicationIdentifier_),
                          OAuthPercentEncoding::encode(redirectURL().toString(QUrl::FullyEncoded)),
                          OAuthPercentEncoding::encode(permissions.join(u','))),
                 QUrl::StrictMode);
    return url;
}

// Query and fragment are left out of the comparison, because they carry the dialog's answer and
// differ from one login to the next.
bool FacebookGraphClient::isRedirect(const QUrl& url)
{
    const QUrl redirect = redirectURL();
    return url.scheme() == redirect.scheme() && SignInPanel::authorityOf(url) == SignInPanel::authorityOf(redirect)
        && url.path() == redirect.path();
}

FacebookAccessToken FacebookGraphClient::tokenFromRedirect(const QUrl& url, const QStringList& permissions, const QDateTime& now)
{
    // The dialog answers in the fragment; errors may come in the query.
    const QUrlQuery fragment(url.fragment(QUrl::FullyEncoded));
    FacebookAccessToken token;
    if (QUrlQuery(url.query(QUrl::FullyEncoded)).hasQueryItem(QStringLiteral("error")) || fragment.hasQueryItem(QStringLiteral("error"))) {
        return token;
    }
    // The value is taken still encoded, so that decode is the one step that undoes the
    // percent-encoding.
    token.token = OAuthPercentEncoding::decode(fragment.queryItemValue(QStringLiteral("access_token"), QUrl::FullyEncoded).toLatin1());
    bool ok = false;
    const qint64 expiresIn = fragment.queryItemValue(QStringLiteral("expires_in")).toLongLong(&ok);
    // With expires_in=3600 at 12:00 the expiry becomes 13:00. A missing, non-numeric, zero or
    // negative value leaves it invalid, which means no expiry.
    if (ok && expiresIn > 0) {
        token.expiry = now.addSecs(expiresIn);
    }
    token.permissions = permissions;
    return token;
}

void FacebookGraphClient::getAccessTokenForPermissions(const QStringList& permissions, bool cached)
{
    // Kept for takeRedirect, which is handed nothing but the address and needs the permissions to
    // record in the token.
    wanted_ = permissions;
    if (!cached) {
        showLoginWindow(permissions);
        return;
    }
    if (token_.grants(permissions)) {
        // Queued, so that the delegate hears the result after this call has returned and not from
        // within it.
        QMetaObject::invokeMethod(this, [this] { delegate_->tokenResult({{QStringLiteral("valid"), true}}); }, Qt::QueuedConnection);
        return;
    }
    // A stored token replaces token_ only if it covers the permissions and has not expired; in
    // every other case the login window opens.
    FacebookTokenCache::load(this, [this, permissions](const std::optional<FacebookAccessToken>& token) {
        if (token && token->grants(permissions)) {
            token_ = *token;
            if (delegate_) {
                delegate_->tokenResult({{QStringLiteral("valid"), true}});
            }
            return;
        }
        showLoginWindow(permissions);
    });
}

void FacebookGraphClient::showLoginWindow(const QStringList& permissions)
{
    // The panel is built once and reused by later logins, so its handlers are connected a single
    // time and test loginOpen_ to tell whether a login is running.
    if (!panel_) {
        const QString loginHost = SignInPanel::authorityOf(QUrl(BuildSettings::value(settings::FacebookWebBaseUrl)));
        panel_ = std::make_unique<SignInPanel>(QStringLiteral("Log in to Facebook"), QStringList{loginHost});
        panel_->setInterceptor([this](const QUrl& url) { return takeRedirect(url); });
        connect(panel_.get(), &SignInPanel::closing, this, [this] {
            if (loginOpen_) {
                loginEnded(false);
            }
        });
        connect(panel_.get(), &SignInPanel::pageFailed, this, [this](const QUrl&, const QString& error) {
            if (loginOpen_) {
                Log::line(QStringLiteral("social-network login page did not load: %1").arg(error));
                loginEnded(false);
            }
        });
    }
    // Set before the page loads, because a failure or a closed window counts as the end of the
    // login only while this is true.
    loginOpen_ = true;
    if (delegate_) {
        delegate_->willShowLoginWindow();
    }
    panel_->browser()->load(loginURL(permissions));
    panel_->showPanel();
    emit loginWindowShown();
}

// True means that the address was the redirect and has been dealt with here; false lets the panel
// go on with an ordinary page.
bool FacebookGraphClient::takeRedirect(const QUrl& url)
{
    if (!isRedirect(url)) {
        return false;
    }
    // The login is already settled. The redirect is still swallowed, but it brings no second
    // result.
    if (!loginOpen_) {
        return true;
    }
    // Settled now: the load this navigation cancels must not count as a failure.
    loginOpen_ = false;
    const FacebookAccessToken token = tokenFromRedirect(url, wanted_, QDateTime::currentDateTimeUtc());
    if (token.isEmpty()) {
        Log::line(QStringLiteral("social-network login refused"));
        QMetaObject::invokeMethod(this, [this] { finishLogin(false); }, Qt::QueuedConnection);
        return true;
    }
    // Taken into memory first, so the token serves this session even when the store cannot keep
    // it.
    token_ = token;
    FacebookTokenCache::store(token_, this, [](bool stored) {
        if (!stored) {
            Log::line(QStringLiteral("no secret store: the social-network sign-in is not kept"));
        }
    });
    // Not from inside the engine's navigation callback.
    QMetaObject::invokeMethod(this, [this] { finishLogin(true); }, Qt::QueuedConnection);
    return true;
}

// The way out for a closed window or a failed page. The flag falls before finishLogin closes the
// panel, so a closing signal from that finds no open login and the delegate is not told twice.
void FacebookGraphClient::loginEnded(bool gotToken)
{
    if (!loginOpen_) {
        return;
    }
    loginOpen_ = false;
    finishLogin(gotToken);
}

void FacebookGraphClient::finishLogin(bool gotToken)
{
    if (panel_) {
        panel_->browser()->stop();
        panel_->close();
    }
    if (!delegate_) {
        return;
    }
    // The dismissal is reported before the token result, so the delegate knows the window is gone
    // when it acts on the result.
    delegate_->didDismissLoginWindow(!gotToken);
    delegate_->tokenResult({{QStringLiteral("valid"), gotToken}});
}

void FacebookGraphClient::sendPostRequest(const QString& path, const QVariantMap& parameters)
{
    const QUrl url(BuildSettings::value(settings::FacebookGraphBaseUrl) + path, QUrl::StrictMode);
    QByteArray body;
    QByteArray contentType;
    bool multipart = false;
    // A single image is enough to send the whole body as multipart; the other parameters then
    // become plain form fields.
    for (const QVariant& value : parameters) {
        multipart = multipart || value.metaType() == QMetaType::fromType<QImage>();
    }
    if (multipart) {
        // The boundary must not occur inside any part. Two random 64-bit numbers written in base
        // 36 make a clash with text or image bytes practically impossible.
        const QByteArray boundary = "lumora-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36)
            + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        contentType = "multipart/form-data; boundary=" + boundary;
        // Each part opens with "--" and the boundary, and an empty line parts its headers from the
        // value. The closing line break belongs to the next delimiter, not to the value.
        const auto field = [&](const QString& name, const QByteArray& value) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n" + value + "\r\n";
        };
        field(QStringLiteral("access_token"), token_.token.toUtf8());
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
            if (it.value().metaType() == QMetaType::fromType<QImage>()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                it.value().value<QImage>().save(&buffer, "PNG");
                // The field name is fixed, and the parameter's key only names the file: an image
                // under "photo" is sent as "photo.png".
                body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"source\"; filename=\"" + it.key().toUtf8()
                    + ".png\"\r\nContent-Type: image/png\r\n\r\n" + png + "\r\n";
            } else {
                field(it.key(), it.value().toString().toUtf8());
            }
        }
        // The two dashes after the boundary mark the end of the whole body.
        body += "--" + boundary + "--\r\n";
    } else {
        contentType = "application/x-www-form-urlencoded";
        // Names and values are encoded one by one, so that an '&' or '=' within them cannot be
        // read as a separator.
        body = "access_token=" + formValue(token_.token);
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
            body += '&' + formValue(it.key()) + '=' + formValue(it.value().toString());
        }
    }

    auto request = std::make_unique<ServiceRequest>(this);
    ServiceRequest* raw = request.get();
    request->setHeader("Content-Type", contentType);
    requests_.push_back(std::move(request));
    // Runs inside the request's own callback, so the request must not be destroyed on the spot. It
    // is released from its owner, left to the event loop to delete, and its empty slot is erased.
    const auto drop = [this, raw] {
        for (auto it = requests_.begin(); it != requests_.end(); ++it) {
            if (it->get() == raw) {
                it->release()->deleteLater();
                requests_.erase(it);
                return;
            }
        }
    };
    raw->start("POST", url, body,
               [this, path, drop](const ServiceRequest::Reply& reply) {
                   drop();
                   // The HTTP status is passed on without being judged here; whether it means
                   // success is for the delegate to decide.
                   if (delegate_) {
                       delegate_->requestResult({{QStringLiteral("result"), QString::fromUtf8(reply.body)},
                                                 {QStringLiteral("status"), reply.status},
                                                 {QStringLiteral("request"), path}});
                   }
               },
               [this, path, drop](const LMError& error) {
                   drop();
                   Log::line(QStringLiteral("social-network post failed: %1").arg(error.localizedDescription()));
                   if (delegate_) {
                       delegate_->requestResult({{QStringLiteral("result"), QString()},
                                                 {QStringLiteral("status"), 0},
                                                 {QStringLiteral("request"), path},
                                                 {QStringLiteral("error"), error.localizedDescription()}});
                   }
               });
}

void FacebookGraphClient::invalidateCachedToken()
{
    token_ = FacebookAccessToken();
    FacebookTokenCache::remove();
}

void FacebookGraphClient::hasCachedToken(QObject* context, std::function<void(bool)> done)
{
    // Only the presence of a token is checked, so an expired one also answers true.
    FacebookTokenCache::load(context, [done](const std::optional<FacebookAccessToken>& token) {
        if (done) {
            done(token && !token->isEmpty());
        }
    });
}

// Being static, this clears what is stored but not the token_ of a living client;
// invalidateCachedToken does both.
void FacebookGraphClient::forgetCachedToken()
{
    FacebookTokenCache::remove();
}

} // namespace lumora
