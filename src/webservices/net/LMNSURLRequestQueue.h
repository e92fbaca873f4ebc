#pragma once

#include "webservices/net/LMURLConnectionDelegate.h"
#include "webservices/net/LMURLRequest.h"

#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace lumora {

class LMMultipleDelegateDispatcher;
class LMURLConnection;

// A first-in-first-out queue of HTTP requests with at most `capacity` connections open at
// once. A request's delegate is held while it waits, and then, together with the queue, by
// the dispatcher of its connection until the connection ends and its slot is freed. Lives on
// the main thread; the shared queue lasts for the whole process.
class LMNSURLRequestQueue : public LMURLConnectionDelegate {
public:
    // Made on first use, never destroyed.
    static const std::shared_ptr<LMNSURLRequestQueue>& sharedLMNSURLRequestQueue();

    LMNSURLRequestQueue();
    explicit LMNSURLRequestQueue(unsigned capacity);
    ~LMNSURLRequestQueue() override;
    LMNSURLRequestQueue(const LMNSURLRequestQueue&) = delete;
    LMNSURLRequestQueue& operator=(const LMNSURLRequestQueue&) = delete;

    void enqueue(const LMURLRequest& request, std::shared_ptr<LMURLConnectionDelegate> withDelegate = nullptr);
    void dispatchIfPossible();

    // A connection's end frees its slot.
    void connectionDidFinishLoading(LMURLConnection* connection) override;
    void connectionDidFailWithError(LMURLConnection* connection, const LMError& error) override;

    unsigned capacity() const { return capacity_; }
    void setCapacity(unsigned capacity);
    unsigned countPendingRequests() const { return static_cast<unsigned>(pending_.size()); }
    unsigned countRequestsBeingProcessed() const { return static_cast<unsigned>(processing_.size()); }
    bool hasPendingRequests() const { return !pending_.empty(); }

    // "<LMNSURLRequestQueue, N request(s) being processed, M pending>"
    QString description() const;

private:
    struct Pending {
        LMURLRequest request;
        std::shared_ptr<LMURLConnectionDelegate> delegate; // null: the queue alone listens
    };
    struct LaterDeleter {
        void operator()(LMURLConnection* connection) const;
    };
    using ConnectionHandle = std::unique_ptr<LMURLConnection, LaterDeleter>;

    void freeSlot(LMURLConnection* connection);

    unsigned capacity_;
    std::deque<Pending> pending_;
    std::vector<ConnectionHandle> processing_;
    std::map<const LMURLConnection*, std::shared_ptr<LMMultipleDelegateDispatcher>> delegatesForConnections_;
};

} // namespace lumora
