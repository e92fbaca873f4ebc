#include "shell/YoutubeWebPage.h"

#include "platform/UrlOpener.h"

namespace lumora {

YoutubeWebPage::YoutubeWebPage(QObject* parent)
    : QWebEnginePage(parent)
{
}

YoutubeWebPage::~YoutubeWebPage() = default;

bool YoutubeWebPage::staysInPage(NavigationType type)
{
    switch (type) {
    case NavigationTypeTyped:    // the program's own loads
    case NavigationTypeOther:    // what the page and the player load by themselves
    case NavigationTypeRedirect: // a redirect of one of those
        return true;
    case NavigationTypeLinkClicked:
    case NavigationTypeFormSubmitted:
    case NavigationTypeBackForward:
    case NavigationTypeReload:
    default:
        return false;
    }
}

bool YoutubeWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool /*isMainFrame*/)
{
    if (forwardsFirstNavigation_) {
        forwardsFirstNavigation_ = false;
        UrlOpener::shared().openUrlFromReply(url);
        deleteLater();
        return false;
    }
    if (staysInPage(type)) {
        return true;
    }
    // Only web addresses go to the browser: a page cannot make the desktop open a file or a
    // custom scheme.
    UrlOpener::shared().openUrlFromReply(url);
    return false;
}

QWebEnginePage* YoutubeWebPage::createWindow(WebWindowType /*type*/)
{
    auto* forwarder = new YoutubeWebPage(this);
    forwarder->forwardsFirstNavigation_ = true;
    return forwarder;
}

} // namespace lumora
