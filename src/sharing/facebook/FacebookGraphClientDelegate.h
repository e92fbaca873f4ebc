#pragma once

#include <QVariantMap>

namespace lumora {

// What the social network's Graph client reports.
class FacebookGraphClientDelegate {
public:
    virtual ~FacebookGraphClientDelegate() = default;

    // "valid" (bool): whether a token with the asked permissions is at hand; the token itself
    // is never part of it.
    virtual void tokenResult(const QVariantMap& result) = 0;
    // "result" (the reply's text), "status" (its HTTP status, 0 when none came), "request"
    // (the Graph path), "error" (a description when the connection failed).
    virtual void requestResult(const QVariantMap& result) = 0;
    virtual void willShowLoginWindow() {}
    // cancelled: the window went without a token (the listener closed it or said no).
    virtual void didDismissLoginWindow(bool cancelled) { (void)cancelled; }
};

} // namespace lumora
