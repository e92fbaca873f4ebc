#pragma once

#include "webservices/net/LMError.h"
#include "webservices/net/LMURLConnectionDelegate.h"
#include "webservices/net/LMURLRequest.h"
#include "webservices/net/LMURLResponse.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace lumora {

class LMURLConnection;

// One request of the store's HTTP client: collects the reply whole and then calls exactly one
// of its two blocks, on the main thread. A status outside 200 to 299, or a reply that never
// came (a connection failure), is a failure. Whoever holds the operation keeps it running;
// dropping the last reference cancels it, and no block runs after that.
class ItunesHTTPRequestOperation : public LMURLConnectionDelegate,
                                   public std::enable_shared_from_this<ItunesHTTPRequestOperation> {
public:
    using Success = std::function<void(const QByteArray& body)>;
    using Failure = std::function<void(const LMError& error)>;

    explicit ItunesHTTPRequestOperation(LMURLRequest request);
    ~ItunesHTTPRequestOperation() override;
    ItunesHTTPRequestOperation(const ItunesHTTPRequestOperation&) = delete;
    ItunesHTTPRequestOperation& operator=(const ItunesHTTPRequestOperation&) = delete;

    void setCompletionBlocks(Success success, Failure failure);
    // Sends the request; the blocks run later from the event loop, never from start().
    void start();
    // Stops the request; neither block runs.
    void cancel();

    const LMURLRequest& request() const { return request_; }
    // What arrived: the head of the reply (status 0 when none came) and its body.
    const LMURLResponse& response() const { return response_; }
    const QByteArray& responseData() const { return data_; }
    bool isFinished() const { return finished_; }

    static bool hasAcceptableStatusCode(const LMURLResponse& response);

    // LMURLConnectionDelegate
    void connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response) override;
    void connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data) override;
    void connectionDidFinishLoading(LMURLConnection* connection) override;
    void connectionDidFailWithError(LMURLConnection* connection, const LMError& error) override;

protected:
    // Why a complete reply is not a success; nothing when it is one.
    virtual std::optional<LMError> errorForReply() const;

private:
    void finish(const std::optional<LMError>& error);
    void dropConnection();

    LMURLRequest request_;
    LMURLResponse response_;
    QByteArray data_;
    QPointer<LMURLConnection> connection_;
    Success success_;
    Failure failure_;
    bool finished_ = false;
};

} // namespace lumora
