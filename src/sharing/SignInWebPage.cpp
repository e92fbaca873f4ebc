/*
 * Puts the host list and the interceptor directly into a web engine page, by overriding its
 * navigation and window hooks and handling its certificate signal. Navigation and certificates
 * share the test in isAllowed, so a host has to be listed before its certificate is even
 * considered.
 */
#include "sharing/SignInWebPage.h"

#include "platform/ExtraCertificateAuthority.h"
#include "platform/Log.h"

#include <QWebEngineCertificateError>

namespace lumora {

SignInWebPage::SignInWebPage(QWebEngineProfile* profile, const QStringList& allowedHosts, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    for (const QString& host : allowedHosts) {
        allowedHosts_.append(authorityOfHost(host));
    }
    connect(this, &QWebEnginePage::certificateError, this, &SignInWebPage::judgeCertificate);
}

QString SignInWebPage::authorityOf(const QUrl& url)
{
    return url.host().toLower() + u':' + QString::number(url.port(443));
}

QString SignInWebPage::authorityOfHost(const QString& hostSetting)
{
    return authorityOf(QUrl(QStringLiteral("https://") + hostSetting + u'/'));
}

bool SignInWebPage::isAllowed(const QUrl& url) const
{
    return url.isValid() && url.scheme() == u"https" && allowedHosts_.contains(authorityOf(url));
}

bool SignInWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    Q_UNUSED(type);
    // Asked before the list, so a main-frame address on an unlisted host can still be taken.
    if (isMainFrame && interceptor_ && interceptor_(url)) {
        return false;
    }
    if (!isAllowed(url)) {
        Log::line(QStringLiteral("sign-in page: not following a link to %1").arg(Log::redactedUrl(url.toString())));
        emit navigationRefused(url);
        return false;
    }
    return true;
}

QWebEnginePage* SignInWebPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    // With no page returned, the engine opens no window for the request.
    return nullptr;
}

void SignInWebPage::judgeCertificate(const QWebEngineCertificateError& error)
{
    // The signal hands over a const reference, while accepting and rejecting need a non-const
    // object. The copy shares its state with the original, so the decision reaches the engine.
    QWebEngineCertificateError decision = error;
    // Only an unknown issuer can be excused; an expired certificate, for example, is rejected even
    // on an allowed host.
    if (decision.type() == QWebEngineCertificateError::CertificateAuthorityInvalid && decision.isOverridable()
        && isAllowed(decision.url()) && ExtraCertificateAuthority::isIssuedByExtraAuthority(decision.certificateChain(), decision.url().host())) {
        decision.acceptCertificate();
        return;
    }
    Log::line(QStringLiteral("sign-in page: refusing the certificate of %1: %2")
                  .arg(authorityOf(decision.url()), decision.description()));
    decision.rejectCertificate();
}

} // namespace lumora
