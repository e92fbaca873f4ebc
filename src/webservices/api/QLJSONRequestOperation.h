#pragma once

#include "webservices/net/LMError.h"
#include "webservices/net/LMURLConnectionDelegate.h"
#include "webservices/net/LMURLRequest.h"

#include <QByteArray>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace lumora {

class LMURLConnection;

// One JSON exchange: sends the request, collects the reply and decodes its body as JSON
// whatever the HTTP status, so that a service's error reply reaches its client's hooks. It
// ends in a transport error, a body that is not JSON, or the decoded reply with its status.
class QLJSONRequestOperation : public LMURLConnectionDelegate,
                               public std::enable_shared_from_this<QLJSONRequestOperation> {
public:
    using Completion = std::function<void(QLJSONRequestOperation& operation)>;

    explicit QLJSONRequestOperation(LMURLRequest request);
    ~QLJSONRequestOperation() override;
    QLJSONRequestOperation(const QLJSONRequestOperation&) = delete;
    QLJSONRequestOperation& operator=(const QLJSONRequestOperation&) = delete;

    // Starts the exchange; the completion runs once, later, from the event loop.
    void start(Completion completion);
    // Stops without running the completion.
    void cancel();

    const LMURLRequest& request() const { return request_; }
    bool isFinished() const { return finished_; }
    // 0 until a response arrived.
    int statusCode() const { return statusCode_; }
    const QByteArray& responseData() const { return data_; }
    // The decoded body (a QVariantMap, QVariantList, ...) once finished without an error.
    const QVariant& responseJSON() const { return json_; }
    // The transport failure, or the body that could not be decoded.
    const std::optional<LMError>& error() const { return error_; }

    // The body decoded as JSON, or the error that says why it is not JSON.
    static QVariant decodeJSON(const QByteArray& body, std::optional<LMError>* error);

    void connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response) override;
    void connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data) override;
    void connectionDidFinishLoading(LMURLConnection* connection) override;
    void connectionDidFailWithError(LMURLConnection* connection, const LMError& error) override;

private:
    void finish();
    void dropConnection();

    LMURLRequest request_;
    std::unique_ptr<LMURLConnection> connection_;
    Completion completion_;
    int statusCode_ = 0;
    QByteArray data_;
    QVariant json_;
    std::optional<LMError> error_;
    bool finished_ = false;
};

} // namespace lumora
