/*
 * Puts the engine's questions to the delegate, fetched anew each time. Without a delegate,
 * ordinary navigations go ahead but certificate errors are refused. A request for a window is met
 * with a helper page that passes on the address of its first navigation and then goes.
 */
#include "shell/common/webengine/WebEngineBrowserPage.h"

#include <QWebEngineCertificateError>

namespace lumora {

WebEngineBrowserPage::WebEngineBrowserPage(QWebEngineProfile* profile, DelegateSource delegate, QObject* parent)
    : QWebEnginePage(profile, parent)
    , delegate_(std::move(delegate))
{
    connect(this, &QWebEnginePage::certificateError, this, &WebEngineBrowserPage::judgeCertificate);
}

EmbeddedBrowserDelegate::Navigation WebEngineBrowserPage::navigationOf(NavigationType type)
{
    using Navigation = EmbeddedBrowserDelegate::Navigation;
    switch (type) {
    // The engine reports addresses loaded through its API, as by load(), as typed.
    case NavigationTypeTyped:
        return Navigation::Program;
    case NavigationTypeRedirect:
        return Navigation::Redirect;
    case NavigationTypeLinkClicked:
        return Navigation::Link;
    case NavigationTypeFormSubmitted:
        return Navigation::Form;
    case NavigationTypeBackForward:
        return Navigation::History;
    case NavigationTypeReload:
        return Navigation::Reload;
    case NavigationTypeOther:
    default:
        return Navigation::Page;
    }
}

bool WebEngineBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    EmbeddedBrowserDelegate* delegate = delegate_();
    if (forwardsFirstNavigation_) {
        forwardsFirstNavigation_ = false;
        if (delegate) {
            delegate->embeddedBrowserWantsWindow(url);
        }
        // The engine is still inside a call on this page, so deletion waits for the event loop;
        // returning false keeps the address from loading here.
        deleteLater();
        return false;
    }
    return !delegate || delegate->embeddedBrowserShouldNavigate(url, navigationOf(type), isMainFrame);
}

QWebEnginePage* WebEngineBrowserPage::createWindow(WebWindowType /*type*/)
{
    // The engine gives no address at this point; it comes with the new page's first navigation.
    // This page owns the helper in case that never happens.
    auto* forwarder = new WebEngineBrowserPage(profile(), delegate_, this);
    forwarder->forwardsFirstNavigation_ = true;
    return forwarder;
}

void WebEngineBrowserPage::judgeCertificate(const QWebEngineCertificateError& error)
{
    // Accepting and rejecting are not const, so the decision is made on a copy.
    QWebEngineCertificateError decision = error;
    EmbeddedBrowserDelegate* delegate = delegate_();
    // Only an unknown authority that may be overridden reaches the delegate; other errors, such as
    // an expired certificate, are rejected without asking.
    if (decision.type() == QWebEngineCertificateError::CertificateAuthorityInvalid && decision.isOverridable() && delegate
        && delegate->embeddedBrowserShouldAcceptCertificate(decision.url(), decision.certificateChain())) {
        decision.acceptCertificate();
        return;
    }
    decision.rejectCertificate();
}

} // namespace lumora
