#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

namespace lumora {

// What an embedded page asks and tells the window that holds it. Every answer has a safe
// default: a page goes where it is sent, opens nothing of its own and trusts no certificate its
// engine refused.
class EmbeddedBrowserDelegate {
public:
    enum class Navigation {
        Program,  // a load the program asked for
        Page,     // what the page and its frames load by themselves
        Redirect, // a redirect of one of those
        Link,     // the listener followed a link
        Form,     // the listener sent a form
        History,  // back or forward
        Reload,
    };

    // Whether the page may go to the address; a refused navigation leaves the page as it was.
    virtual bool embeddedBrowserShouldNavigate(const QUrl& url, Navigation kind, bool isMainFrame)
    {
        Q_UNUSED(url);
        Q_UNUSED(kind);
        Q_UNUSED(isMainFrame);
        return true;
    }
    // The page asked for a window of its own for the address; none is opened.
    virtual void embeddedBrowserWantsWindow(const QUrl& url) { Q_UNUSED(url); }
    // The page's main frame finished loading, or did not: an error page counts as a failure.
    // A load replaced by another or stopped is neither.
    virtual void embeddedBrowserDidFinishLoad(const QUrl& url) { Q_UNUSED(url); }
    virtual void embeddedBrowserDidFailLoad(const QUrl& url, const QString& error)
    {
        Q_UNUSED(url);
        Q_UNUSED(error);
    }
    // Asked only of a certificate whose issuer the engine does not know and whose refusal may
    // be overridden; every other certificate error stays an error.
    virtual bool embeddedBrowserShouldAcceptCertificate(const QUrl& url, const QList<QSslCertificate>& chain)
    {
        Q_UNUSED(url);
        Q_UNUSED(chain);
        return false;
    }

protected:
    ~EmbeddedBrowserDelegate() = default;
};

} // namespace lumora
