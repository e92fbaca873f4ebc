#pragma once

#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QWebEngineCertificateError;

namespace lumora {

// A service's sign-in page in the embedded browser. It goes only to https pages of the hosts it
// was given (host and port, as the settings name them), opens no other windows, and accepts a
// certificate its engine refused only when the program's extra authority issued it for that
// host (the local services); every other certificate error stays an error.
class SignInWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Sees each main-frame navigation first; answering true takes it (it is not loaded).
    using Interceptor = std::function<bool(const QUrl& url)>;

    SignInWebPage(QWebEngineProfile* profile, const QStringList& allowedHosts, QObject* parent = nullptr);

    void setInterceptor(Interceptor interceptor) { interceptor_ = std::move(interceptor); }

    // Whether the URL is https on one of the allowed hosts.
    bool isAllowed(const QUrl& url) const;
    // "host:port" of a URL or of a setting's host value, the port 443 when none is named.
    static QString authorityOf(const QUrl& url);
    static QString authorityOfHost(const QString& hostSetting);

signals:
    void navigationRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void judgeCertificate(const QWebEngineCertificateError& error);

    QStringList allowedHosts_;
    Interceptor interceptor_;
};

} // namespace lumora
