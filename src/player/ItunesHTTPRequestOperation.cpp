/*
 * Carries one HTTP request from start() to a single outcome. The connection's callbacks store the
 * reply's head and gather its body, and a normal end and a failure both arrive in finish(), which
 * picks the block to call. start(), cancel() and finish() share finished_ as a latch, so an
 * operation runs once and cannot be started again. The blocks have to be set before the end
 * arrives, because finish() uses what is stored at that moment.
 */
#include "player/ItunesHTTPRequestOperation.h"

#include "webservices/net/LMURLConnection.h"

namespace lumora {

ItunesHTTPRequestOperation::ItunesHTTPRequestOperation(LMURLRequest request)
    : request_(std::move(request))
{
}

ItunesHTTPRequestOperation::~ItunesHTTPRequestOperation()
{
    dropConnection();
}

void ItunesHTTPRequestOperation::setCompletionBlocks(Success success, Failure failure)
{
    success_ = std::move(success);
    failure_ = std::move(failure);
}

void ItunesHTTPRequestOperation::start()
{
    if (connection_ || finished_) {
        return;
    }
    // The operation must already be held by a shared_ptr: otherwise weak_from_this() is empty and
    // the connection has no delegate to call.
    connection_ = new LMURLConnection(request_, weak_from_this());
    connection_->start();
}

void ItunesHTTPRequestOperation::cancel()
{
    finished_ = true;
    success_ = nullptr;
    failure_ = nullptr;
    dropConnection();
}

void ItunesHTTPRequestOperation::dropConnection()
{
    // The connection may be the caller of the callback that got us here: it is stopped at once
    // but deleted from the event loop.
    if (connection_) {
        connection_->cancel();
        connection_->deleteLater();
        connection_ = nullptr;
    }
}

bool ItunesHTTPRequestOperation::hasAcceptableStatusCode(const LMURLResponse& response)
{
    return response.statusCode >= 200 && response.statusCode <= 299;
}

std::optional<LMError> ItunesHTTPRequestOperation::errorForReply() const
{
    if (!hasAcceptableStatusCode(response_)) {
        // A 404 is reported with the code 404, while a 304, or the 0 of a missing head, becomes
        // LMURLErrorBadServerResponse.
        return LMError::urlError(response_.statusCode >= 400 ? response_.statusCode : int(LMURLErrorBadServerResponse),
                                 QStringLiteral("Expected status code in (200-299), got %1").arg(response_.statusCode));
    }
    return std::nullopt;
}

void ItunesHTTPRequestOperation::connectionDidReceiveResponse(LMURLConnection*, const LMURLResponse& response)
{
    response_ = response;
    // A new head starts a new body, so bytes gathered under an earlier one are dropped.
    data_.clear();
}

void ItunesHTTPRequestOperation::connectionDidReceiveData(LMURLConnection*, const QByteArray& data)
{
    data_ += data;
}

void ItunesHTTPRequestOperation::connectionDidFinishLoading(LMURLConnection*)
{
    finish(errorForReply());
}

void ItunesHTTPRequestOperation::connectionDidFailWithError(LMURLConnection*, const LMError& error)
{
    finish(error);
}

void ItunesHTTPRequestOperation::finish(const std::optional<LMError>& error)
{
    if (finished_) {
        return;
    }
    finished_ = true;
    dropConnection();
    // The blocks may drop the last reference to this operation.
    const auto keepAlive = shared_from_this();
    // Moved into locals so that a block which calls cancel() clears only the members and not the
    // function that is running.
    Success success = std::move(success_);
    Failure failure = std::move(failure_);
    success_ = nullptr;
    failure_ = nullptr;
    if (error) {
        if (failure) {
            failure(*error);
        }
    } else if (success) {
        success(data_);
    }
}

} // namespace lumora
