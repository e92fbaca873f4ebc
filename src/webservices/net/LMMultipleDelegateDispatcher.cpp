/*
 * Fans each connection callback out to a list of delegates, in the order they were added. The four
 * callbacks differ only in the lambda they give forEachDelegate, which walks a copy of the list.
 */
#include "webservices/net/LMMultipleDelegateDispatcher.h"

#include <algorithm>

namespace lumora {

LMMultipleDelegateDispatcher::LMMultipleDelegateDispatcher(std::initializer_list<Delegate> delegates)
{
    for (const Delegate& delegate : delegates) {
        addDelegate(delegate);
    }
}

void LMMultipleDelegateDispatcher::addDelegate(const Delegate& delegate)
{
    if (delegate && std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end()) {
        delegates_.push_back(delegate);
    }
}

template <class Call>
void LMMultipleDelegateDispatcher::forEachDelegate(Call call)
{
    // Null, without throwing, when no shared_ptr owns the dispatcher. In LMNSURLRequestQueue the
    // queue is the first delegate and drops its dispatcher in freeSlot(), before the request's own
    // delegate has been called.
    const auto self = weak_from_this().lock();
    // Walking a copy lets a delegate call addDelegate() from a callback without upsetting the
    // loop; the newcomer hears from the next callback on.
    const std::vector<Delegate> delegates = delegates_;
    for (const Delegate& delegate : delegates) {
        call(*delegate);
    }
}

void LMMultipleDelegateDispatcher::connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response)
{
    forEachDelegate([&](LMURLConnectionDelegate& d) { d.connectionDidReceiveResponse(connection, response); });
}

void LMMultipleDelegateDispatcher::connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data)
{
    forEachDelegate([&](LMURLConnectionDelegate& d) { d.connectionDidReceiveData(connection, data); });
}

void LMMultipleDelegateDispatcher::connectionDidFinishLoading(LMURLConnection* connection)
{
    forEachDelegate([&](LMURLConnectionDelegate& d) { d.connectionDidFinishLoading(connection); });
}

void LMMultipleDelegateDispatcher::connectionDidFailWithError(LMURLConnection* connection, const LMError& error)
{
    forEachDelegate([&](LMURLConnectionDelegate& d) { d.connectionDidFailWithError(connection, error); });
}

} // namespace lumora
