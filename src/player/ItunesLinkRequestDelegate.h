#pragma once

#include <QUrl>

namespace lumora {

// What a store-link request tells its delegate; every call is optional.
class ItunesLinkRequestDelegate {
public:
    virtual ~ItunesLinkRequestDelegate() = default;

    virtual void iTunesLinkDidBegin(const QUrl& url) { Q_UNUSED(url); }
    virtual void iTunesLinkWillLoad() {}
    virtual void iTunesLinkDidFail() {}
};

} // namespace lumora
