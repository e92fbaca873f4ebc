#pragma once

#include "webservices/net/LMURLConnectionDelegate.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace lumora {

// One connection delegate made of several: every callback goes to each delegate (the queue and
// the request, for a queued request). It owns its delegates, and keeps itself and them alive
// while it passes a callback on, so a delegate may drop the dispatcher from inside a callback.
class LMMultipleDelegateDispatcher : public LMURLConnectionDelegate,
                                     public std::enable_shared_from_this<LMMultipleDelegateDispatcher> {
public:
    using Delegate = std::shared_ptr<LMURLConnectionDelegate>;

    LMMultipleDelegateDispatcher() = default;
    LMMultipleDelegateDispatcher(std::initializer_list<Delegate> delegates);

    // Null delegates and delegates already present are ignored.
    void addDelegate(const Delegate& delegate);
    const std::vector<Delegate>& delegates() const { return delegates_; }

    void connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response) override;
    void connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data) override;
    void connectionDidFinishLoading(LMURLConnection* connection) override;
    void connectionDidFailWithError(LMURLConnection* connection, const LMError& error) override;

private:
    template <class Call>
    void forEachDelegate(Call call);

    std::vector<Delegate> delegates_;
};

} // namespace lumora
