#pragma once

#include "shell/common/EmbeddedBrowserDelegate.h"

#include <QPointer>
#include <QWebEnginePage>

#include <functional>

class QWebEngineCertificateError;

namespace lumora {

// The engine's page behind an embedded browser: it asks the browser's delegate before each
// navigation and about refused certificates, and opens no window: the address a window was asked
// for goes to the delegate.
class WebEngineBrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    using DelegateSource = std::function<EmbeddedBrowserDelegate*()>;

    WebEngineBrowserPage(QWebEngineProfile* profile, DelegateSource delegate, QObject* parent);

    static EmbeddedBrowserDelegate::Navigation navigationOf(NavigationType type);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void judgeCertificate(const QWebEngineCertificateError& error);

    DelegateSource delegate_;
    // A page made for a window a link asked for: it hands the link's address over and goes.
    bool forwardsFirstNavigation_ = false;
};

} // namespace lumora
