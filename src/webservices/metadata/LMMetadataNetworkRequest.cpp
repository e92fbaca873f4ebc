/*
 * Runs a single download over an LMURLConnection and gathers the reply in memory. requestWithURL
 * builds the object and starts it; the connection then calls back with the response, the pieces of
 * data and the ending, which is passed on to the delegate. While the download runs, the object
 * holds a shared pointer to itself, and end() drops it, so finishing, failing and cancelling must
 * all pass through end().
 */
#include "webservices/metadata/LMMetadataNetworkRequest.h"

#include "platform/Log.h"
#include "webservices/metadata/LMMetadataNetworkRequestDelegate.h"
#include "webservices/net/LMURLConnection.h"

namespace lumora {

std::shared_ptr<LMMetadataNetworkRequest> LMMetadataNetworkRequest::requestWithURL(
    const QUrl& url, std::uint64_t type, std::weak_ptr<LMMetadataNetworkRequestDelegate> delegate)
{
    auto request = std::make_shared<LMMetadataNetworkRequest>(Token{}, url, type, std::move(delegate));
    // start() calls shared_from_this(), which needs a shared_ptr that already owns the object, so
    // it cannot move into the constructor.
    request->start();
    return request;
}

LMMetadataNetworkRequest::LMMetadataNetworkRequest(Token, QUrl url, std::uint64_t type,
                                                   std::weak_ptr<LMMetadataNetworkRequestDelegate> delegate)
    : url_(std::move(url))
    , type_(type)
    , delegate_(std::move(delegate))
{
    data_.reserve(1048576);
}

LMMetadataNetworkRequest::~LMMetadataNetworkRequest()
{
    if (connection_) {
        connection_->cancel();
    }
}

void LMMetadataNetworkRequest::start()
{
    LMURLRequest request(url_);
    // Asking for compression ourselves makes the connection inflate the reply; no cache stands
    // between us and the service.
    request.setValue("gzip,deflate", "Accept-Encoding");
    request.setValue("no-cache", "Cache-Control");
    keepAlive_ = shared_from_this();
    connection_ = std::make_unique<LMURLConnection>(request, weak_from_this());
    connection_->start();
}

void LMMetadataNetworkRequest::cancel()
{
    if (connection_) {
        connection_->cancel();
    }
    // If nobody else holds the request, end() destroys it, so nothing may follow this call.
    end();
}

void LMMetadataNetworkRequest::connectionDidReceiveResponse(LMURLConnection*, const LMURLResponse& response)
{
    bool ok = false;
    const qint64 length = response.valueForHTTPHeaderField("Content-Length").trimmed().toLongLong(&ok);
    contentSize_ = ok ? length : -1;
    data_.clear();
}

void LMMetadataNetworkRequest::connectionDidReceiveData(LMURLConnection*, const QByteArray& data)
{
    data_ += data;
    // A length of -1 or 0 gives no progress, which also avoids dividing by zero; 256 bytes of 1024
    // report 0.25.
    if (contentSize_ > 0) {
        if (const auto delegate = delegate_.lock()) {
            delegate->metadataNetworkRequestProgress(*this, double(data_.size()) / double(contentSize_));
        }
    }
}

void LMMetadataNetworkRequest::connectionDidFinishLoading(LMURLConnection*)
{
    // end() drops keepAlive_, perhaps the last owner, while *this and data_ are still needed
    // below.
    const auto self = shared_from_this();
    end();
    if (const auto delegate = delegate_.lock()) {
        delegate->metadataNetworkRequestCompletedWithData(*this, data_);
    }
}

void LMMetadataNetworkRequest::connectionDidFailWithError(LMURLConnection*, const LMError& error)
{
    const auto self = shared_from_this();
    end();
    LMLog(QStringLiteral("Network Request %1: Error: %2").arg(Log::redactedUrl(url_.toString()), error.localizedDescription()));
    if (const auto delegate = delegate_.lock()) {
        delegate->metadataNetworkRequestError(*this, error);
    }
}

void LMMetadataNetworkRequest::end()
{
    finished_ = true;
    // The ending callbacks run inside the connection, so its deletion is left to the event loop.
    if (LMURLConnection* connection = connection_.release()) {
        connection->deleteLater();
    }
    keepAlive_.reset();
}

} // namespace lumora
