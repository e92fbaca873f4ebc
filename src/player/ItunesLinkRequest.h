#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace lumora {

class ItunesLinkRequestDelegate;
class ItunesHTTPRequestOperation;

// Opens store links through the current store country's affiliate wrapping. The class side is
// what the program uses; an instance follows the wrapped link's redirects first and opens where
// they end.
class ItunesLinkRequest {
public:
    ItunesLinkRequest();
    ~ItunesLinkRequest();
    ItunesLinkRequest(const ItunesLinkRequest&) = delete;
    ItunesLinkRequest& operator=(const ItunesLinkRequest&) = delete;

    // The link as it is opened: in a country with both an affiliate format and a link suffix,
    // the link's fully encoded text plus the suffix, percent-encoded (twice where the country
    // asks for it) into the format's one %@; elsewhere the link's text unchanged.
    static QString encodeUrl(const QUrl& url);
    // Opens encodeUrl() of the link in the browser; only http and https links are opened.
    static void openDirectly(const QUrl& url);

    // Not owned; cleared by the delegate when it goes.
    void setDelegate(ItunesLinkRequestDelegate* delegate) { delegate_ = delegate; }
    ItunesLinkRequestDelegate* delegate() const { return delegate_; }
    // The last address the request was redirected to.
    const QUrl& iTunesURL() const { return iTunesURL_; }

    // Requests the wrapped link, follows its redirects and opens where they end.
    void openURL(const QUrl& url);

private:
    ItunesLinkRequestDelegate* delegate_ = nullptr;
    QUrl iTunesURL_;
    std::shared_ptr<ItunesHTTPRequestOperation> operation_;
};

} // namespace lumora
