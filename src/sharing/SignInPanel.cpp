/*
 * Wraps an embedded browser in a window and decides, as its delegate, where it may go. The allowed
 * hosts are turned into "host:port" strings once, and the navigation and certificate checks both
 * compare against that list. Load results are only passed on as signals.
 */
#include "sharing/SignInPanel.h"

#include "platform/ExtraCertificateAuthority.h"
#include "platform/Log.h"
#include "shell/common/EmbeddedBrowser.h"
#include "shell/common/EmbeddedBrowserModule.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace lumora {

SignInPanel::SignInPanel(const QString& title, const QStringList& allowedHosts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Dialog)
{
    for (const QString& host : allowedHosts) {
        allowedHosts_.append(authorityOfHost(host));
    }
    setWindowTitle(title);
    setAccessibleName(title);
    // Closing must not destroy the panel: its owner keeps the pointer and can show it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    EmbeddedBrowser::Options options;
    options.keepsNothing = true;
    options.scriptsMayOpenWindows = false;
    browser_ = EmbeddedBrowserModule::makeBrowser(options, this);
    browser_->setAccessibleName(title);
    browser_->setDelegate(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(800, 600);
    setMinimumSize(400, 300);
}

SignInPanel::~SignInPanel()
{
    // The browser is a child widget, deleted only after this class's own part is gone, so it must
    // stop calling the delegate first.
    browser_->setDelegate(nullptr);
}

QString SignInPanel::authorityOf(const QUrl& url)
{
    return url.host().toLower() + u':' + QString::number(url.port(443));
}

QString SignInPanel::authorityOfHost(const QString& hostSetting)
{
    // Parsing the setting as a URL makes both sides of the comparison alike: "localhost:8443"
    // keeps its port, a bare host gets 443.
    return authorityOf(QUrl(QStringLiteral("https://") + hostSetting + u'/'));
}

bool SignInPanel::isAllowed(const QUrl& url) const
{
    return url.isValid() && url.scheme() == u"https" && allowedHosts_.contains(authorityOf(url));
}

void SignInPanel::showPanel()
{
    show();
    raise();
    activateWindow();
}

void SignInPanel::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closing();
}

bool SignInPanel::embeddedBrowserShouldNavigate(const QUrl& url, Navigation /*kind*/, bool isMainFrame)
{
    // The interceptor comes before the host check, so it can take an address that is not on the
    // list. Subframes skip it but still have to pass the list.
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

void SignInPanel::embeddedBrowserDidFinishLoad(const QUrl& url)
{
    emit pageLoaded(url);
}

void SignInPanel::embeddedBrowserDidFailLoad(const QUrl& url, const QString& error)
{
    emit pageFailed(url, error);
}

bool SignInPanel::embeddedBrowserShouldAcceptCertificate(const QUrl& url, const QList<QSslCertificate>& chain)
{
    if (isAllowed(url) && ExtraCertificateAuthority::isIssuedByExtraAuthority(chain, url.host())) {
        return true;
    }
    Log::line(QStringLiteral("sign-in page: refusing the certificate of %1").arg(authorityOf(url)));
    return false;
}

} // namespace lumora
