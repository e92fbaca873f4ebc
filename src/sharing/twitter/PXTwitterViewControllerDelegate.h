#pragma once

namespace lumora {

// What the microblog sign-in and posting tell their delegate. A sign-in failure must be
// answered; the rest are optional (they do nothing unless replaced).
class PXTwitterViewControllerDelegate {
public:
    virtual ~PXTwitterViewControllerDelegate() = default;

    // A token request failed or the authorisation page did not load.
    virtual void twitterFailedAuthorization() = 0;
    // The post failed.
    virtual void twitterFailed() {}
    // The post went out.
    virtual void twitterSucceeded() {}
    // The listener closed the sign-in panel.
    virtual void twitterWindowDismissed() {}
    // The sign-in worked but the desktop has no secret store to keep it in: this post goes
    // out, the next one signs in again.
    virtual void twitterCredentialsNotKept() {}
};

} // namespace lumora
