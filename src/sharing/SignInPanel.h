#pragma once

#include "shell/common/EmbeddedBrowserDelegate.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace lumora {

class EmbeddedBrowser;

// The window in which a listener signs in to a service: one embedded page that keeps nothing on
// disk (no cookies, no cache). It goes only to https pages of the hosts it was given (host and
// port, as the settings name them), opens no other windows, and accepts a certificate its engine
// refused only when the program's extra authority issued it for that host (the local services).
// Closing it only hides it; closing() tells who is interested, whoever closed it.
class SignInPanel : public QWidget, private EmbeddedBrowserDelegate {
    Q_OBJECT
public:
    // Sees each main-frame navigation first; answering true takes it (it is not loaded).
    using Interceptor = std::function<bool(const QUrl& url)>;

    SignInPanel(const QString& title, const QStringList& allowedHosts, QWidget* parent = nullptr);
    ~SignInPanel() override;

    EmbeddedBrowser* browser() const { return browser_; }
    void setInterceptor(Interceptor interceptor) { interceptor_ = std::move(interceptor); }

    // Brings the panel to the front and gives it the keyboard.
    void showPanel();

    // Whether the URL is https on one of the allowed hosts.
    bool isAllowed(const QUrl& url) const;
    // "host:port" of a URL or of a setting's host value, the port 443 when none is named.
    static QString authorityOf(const QUrl& url);
    static QString authorityOfHost(const QString& hostSetting);

signals:
    void closing();
    void navigationRefused(const QUrl& url);
    // The page's main frame loaded, or did not (an error page is a failure).
    void pageLoaded(const QUrl& url);
    void pageFailed(const QUrl& url, const QString& error);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool embeddedBrowserShouldNavigate(const QUrl& url, Navigation kind, bool isMainFrame) override;
    void embeddedBrowserDidFinishLoad(const QUrl& url) override;
    void embeddedBrowserDidFailLoad(const QUrl& url, const QString& error) override;
    bool embeddedBrowserShouldAcceptCertificate(const QUrl& url, const QList<QSslCertificate>& chain) override;

    QStringList allowedHosts_;
    Interceptor interceptor_;
    EmbeddedBrowser* browser_ = nullptr;
};

} // namespace lumora
