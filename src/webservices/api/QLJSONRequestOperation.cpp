/*
 * Runs one request over a connection whose delegate it is, gathers the body as it arrives and ends
 * in finish(), after either a decoded body or a transport error. The object must be owned by a
 * std::shared_ptr: start() hands out a weak reference to it and finish() takes a strong one.
 */
#include "webservices/api/QLJSONRequestOperation.h"

#include "webservices/net/LMURLConnection.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace lumora {

QLJSONRequestOperation::QLJSONRequestOperation(LMURLRequest request)
    : request_(std::move(request))
{
}

QLJSONRequestOperation::~QLJSONRequestOperation()
{
    cancel();
}

void QLJSONRequestOperation::start(Completion completion)
{
    // A second start() is ignored, and the completion passed with it is dropped uncalled.
    if (connection_ || finished_) {
        return;
    }
    completion_ = std::move(completion);
    connection_ = std::make_unique<LMURLConnection>(request_, weak_from_this());
    connection_->start();
}

void QLJSONRequestOperation::cancel()
{
    completion_ = nullptr;
    if (connection_) {
        connection_->cancel();
        dropConnection();
    }
}

void QLJSONRequestOperation::connectionDidReceiveResponse(LMURLConnection*, const LMURLResponse& response)
{
    statusCode_ = response.statusCode;
    // Each response begins a new body, so data_ holds just the bytes that belong to statusCode_.
    data_.clear();
}

void QLJSONRequestOperation::connectionDidReceiveData(LMURLConnection*, const QByteArray& data)
{
    data_ += data;
}

void QLJSONRequestOperation::connectionDidFinishLoading(LMURLConnection*)
{
    json_ = decodeJSON(data_, &error_);
    finish();
}

void QLJSONRequestOperation::connectionDidFailWithError(LMURLConnection*, const LMError& error)
{
    error_ = error;
    finish();
}

QVariant QLJSONRequestOperation::decodeJSON(const QByteArray& body, std::optional<LMError>* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // An empty body is a parse error as well, so a reply without content ends with an error
    // whatever its status.
    if (parseError.error != QJsonParseError::NoError) {
        if (error) {
            *error = LMError::urlError(LMURLErrorCannotParseResponse,
                                       QStringLiteral("The reply is not JSON: %1 at %2").arg(parseError.errorString()).arg(parseError.offset));
        }
        return {};
    }
    return document.toVariant();
}

void QLJSONRequestOperation::finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    dropConnection();
    // The completion may drop the last reference to this operation.
    const auto self = shared_from_this();
    // Emptying the member before the call ensures that the completion cannot run twice and that
    // its captures are released when this block ends.
    if (Completion completion = std::exchange(completion_, nullptr)) {
        completion(*this);
    }
}

void QLJSONRequestOperation::dropConnection()
{
    // The connection is inside one of its own callbacks now and then: it goes once it is out.
    if (LMURLConnection* connection = connection_.release()) {
        connection->deleteLater();
    }
}

} // namespace lumora
