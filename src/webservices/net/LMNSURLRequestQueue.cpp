#include "webservices/net/LMNSURLRequestQueue.h"

#include "webservices/net/LMMultipleDelegateDispatcher.h"
#include "webservices/net/LMURLConnection.h"

#include <algorithm>

namespace lumora {

void LMNSURLRequestQueue::LaterDeleter::operator()(LMURLConnection* connection) const
{
    // A connection is dropped from inside its own callbacks: it may only go once they return.
    connection->cancel();
    connection->deleteLater();
}

const std::shared_ptr<LMNSURLRequestQueue>& LMNSURLRequestQueue::sharedLMNSURLRequestQueue()
{
    // A function-local static is made once, under the compiler's own lock, and deliberately
    // never destroyed: connections may still be open at exit.
    static const auto* const shared = new std::shared_ptr<LMNSURLRequestQueue>(std::make_shared<LMNSURLRequestQueue>());
    return *shared;
}

LMNSURLRequestQueue::LMNSURLRequestQueue()
    : LMNSURLRequestQueue(8)
{
}

LMNSURLRequestQueue::LMNSURLRequestQueue(unsigned capacity)
    : capacity_(capacity)
{
}

LMNSURLRequestQueue::~LMNSURLRequestQueue() = default;

void LMNSURLRequestQueue::enqueue(const LMURLRequest& request, std::shared_ptr<LMURLConnectionDelegate> withDelegate)
{
    pending_.push_back({request, std::move(withDelegate)});
    dispatchIfPossible();
}

void LMNSURLRequestQueue::dispatchIfPossible()
{
    while (!pending_.empty() && processing_.size() < capacity_) {
        Pending next = std::move(pending_.front());
        pending_.pop_front();

        // The queue owns the dispatchers, so their reference to it needs no ownership (and
        // makes no cycle).
        const std::shared_ptr<LMURLConnectionDelegate> queue(std::shared_ptr<void>(), this);
        auto dispatcher = std::make_shared<LMMultipleDelegateDispatcher>();
        dispatcher->addDelegate(queue);
        dispatcher->addDelegate(next.delegate);

        ConnectionHandle connection(new LMURLConnection(next.request, dispatcher));
        LMURLConnection* opened = connection.get();
        delegatesForConnections_[opened] = std::move(dispatcher);
        processing_.push_back(std::move(connection));
        opened->start();
    }
}

void LMNSURLRequestQueue::connectionDidFinishLoading(LMURLConnection* connection)
{
    freeSlot(connection);
}

void LMNSURLRequestQueue::connectionDidFailWithError(LMURLConnection* connection, const LMError&)
{
    freeSlot(connection);
}

void LMNSURLRequestQueue::freeSlot(LMURLConnection* connection)
{
    const auto it = std::find_if(processing_.begin(), processing_.end(),
                                 [connection](const ConnectionHandle& handle) { return handle.get() == connection; });
    if (it == processing_.end()) {
        return;
    }
    processing_.erase(it);
    delegatesForConnections_.erase(connection);
    dispatchIfPossible();
}

void LMNSURLRequestQueue::setCapacity(unsigned capacity)
{
    const bool grew = capacity > capacity_;
    capacity_ = capacity;
    if (grew) {
        dispatchIfPossible();
    }
}

QString LMNSURLRequestQueue::description() const
{
    return QStringLiteral("<LMNSURLRequestQueue, %1 request(s) being processed, %2 pending>")
        .arg(countRequestsBeingProcessed())
        .arg(countPendingRequests());
}

} // namespace lumora
