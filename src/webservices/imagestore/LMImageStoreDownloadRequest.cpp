/*
 * Works through the candidate addresses one at a time, gathering the body in buffer_ and handing
 * it to the store to decode. A candidate ends in finishCandidate() or
 * connectionDidFailWithError(), and both lead to tryNextCandidate() unless a picture came out.
 * Connection callbacks arrive through the relay, which drops those of a connection no longer
 * current. running_ bars a second start() while a candidate is under way, so it must be reset
 * before the next one begins. A limit of zero switches off the matching check here.
 */
#include "webservices/imagestore/LMImageStoreDownloadRequest.h"

#include "platform/Log.h"
#include "foundation/images/LMImageSizeQuery.h"
#include "webservices/imagestore/LMImageStore.h"
#include "webservices/net/LMURLConnection.h"
#include "webservices/net/LMURLConnectionDelegate.h"

#include <QUrl>

#include <algorithm>

namespace lumora {

namespace {

constexpr std::uint64_t kFirstSizeQueryBytes = 4096;

} // namespace

// The connection holds its delegate weakly; this stands in for the request, which is no shared
// object, and is cut off when the request goes.
class LMImageStoreDownloadRequest::ConnectionRelay final : public LMURLConnectionDelegate {
public:
    explicit ConnectionRelay(LMImageStoreDownloadRequest* request) : request_(request) {}
    void detach() { request_ = nullptr; }

    void connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response) override
    {
        if (current(connection)) {
            request_->connectionDidReceiveResponse(response);
        }
    }
    void connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data) override
    {
        if (current(connection)) {
            request_->connectionDidReceiveData(data);
        }
    }
    void connectionDidFinishLoading(LMURLConnection* connection) override
    {
        if (current(connection)) {
            request_->connectionDidFinishLoading();
        }
    }
    void connectionDidFailWithError(LMURLConnection* connection, const LMError& error) override
    {
        if (current(connection)) {
            request_->connectionDidFailWithError(error.localizedDescription());
        }
    }

private:
    // Tells a live callback from a late one: cancelConnection() clears connection_ before
    // cancelling, so a dropped connection no longer matches and cannot disturb the candidate that
    // follows it.
    bool current(LMURLConnection* connection) const
    {
        return request_ != nullptr && request_->connection_ == connection;
    }

    LMImageStoreDownloadRequest* request_;
};

LMImageStoreDownloadRequest::LMImageStoreDownloadRequest(
    const QVariant& item, const QStringList& urls, LMImageStore* delegate)
    : QObject(delegate)
    , item_(item)
    , delegate_(delegate)
    , candidateURLs_(urls)
    , relay_(std::make_shared<ConnectionRelay>(this))
{
}

LMImageStoreDownloadRequest::LMImageStoreDownloadRequest(const QVariant& item, const QString& url, LMImageStore* delegate)
    : LMImageStoreDownloadRequest(item, QStringList{url}, delegate)
{
}

LMImageStoreDownloadRequest::~LMImageStoreDownloadRequest()
{
    // Detaching comes before the cancel, so a callback raised by cancelling finds no request
    // instead of one being destroyed.
    relay_->detach();
    cancelConnection();
}

// Takes the candidate off the list before trying it, so it is not tried twice. True means an
// outcome will follow, even for a refused address; false leaves the list as it was.
bool LMImageStoreDownloadRequest::start()
{
    if (candidateURLs_.isEmpty()) {
        LMLog(QStringLiteral("No candidate URL specified for the image download request!"));
        return false;
    }
    if (running_) {
        LMLog(QStringLiteral("Request already started!"));
        return false;
    }
    const QString candidate = candidateURLs_.takeFirst();
    buffer_.clear();
    bufferSizeAtLastImageSizeQueryTrial_ = 0;
    imageSizeQuerySucceeded_ = false;
    running_ = true;

    const QUrl url(candidate, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Candidates come from the web: only web addresses are fetched, never local files.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || !delegate_) {
        const QString description = QStringLiteral("Not a web address: %1").arg(Log::redactedUrl(candidate));
        // Queued so that the failure arrives after start() has returned, and a row of bad
        // addresses does not nest calls. running_ stays true until then, and Qt drops the call if
        // the request is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, description] { connectionDidFailWithError(description); }, Qt::QueuedConnection);
        return true;
    }

    // connection_ is set before the connection starts, or the relay would discard callbacks raised
    // during its start.
    connection_ = new LMURLConnection(LMURLRequest(url), relay_, this);
    connection_->start();
    return true;
}

void LMImageStoreDownloadRequest::connectionDidReceiveResponse(const LMURLResponse& response)
{
    buffer_.clear();
    if (response.statusCode >= 400) {
        // An error page is no picture of the artist: this candidate has failed.
        cancelConnection();
        connectionDidFailWithError(QStringLiteral("Server returned status code %1").arg(response.statusCode));
        return;
    }
    bool known = false;
    const qulonglong length = response.valueForHTTPHeaderField("Content-Length").toULongLong(&known);
    // A missing or unreadable length passes here and is left to the count of received bytes. With
    // a limit of 1000, an announced 1000 passes and 1001 ends the candidate; the empty buffer then
    // makes finishCandidate() move on without decoding.
    if (maxAllowedContentLength_ > 0 && known && length > maxAllowedContentLength_) {
        cancelConnection();
        finishCandidate();
    }
}

void LMImageStoreDownloadRequest::connectionDidReceiveData(const QByteArray& data)
{
    buffer_.append(data);
    const auto length = std::uint64_t(buffer_.size());
    if (maxAllowedContentLength_ > 0 && length > maxAllowedContentLength_) {
        cancelConnection();
        // Emptied first, so that finishCandidate() does not decode a truncated picture.
        buffer_.clear();
        finishCandidate();
        return;
    }
    // Waiting for the buffer to double keeps header reads few: nothing is read at 3000 bytes, a
    // try at 5000 is repeated only above 10000, and a readable size ends the tries.
    if (maxAllowedImageArea_ > 0 && !imageSizeQuerySucceeded_
        && length > std::max(kFirstSizeQueryBytes, 2 * bufferSizeAtLastImageSizeQueryTrial_)) {
        const QSizeF size = imageSizeFromData(buffer_);
        bufferSizeAtLastImageSizeQueryTrial_ = length;
        // A size of zero or less is no size at all.
        if (size.width() > 0 && size.height() > 0) {
            imageSizeQuerySucceeded_ = true;
            // The sides are widened to 64 bits before multiplying: 50000 by 50000 gives
            // 2500000000, too much for a signed 32-bit integer.
            const std::uint64_t area = std::uint64_t(size.width()) * std::uint64_t(size.height());
            if (area > maxAllowedImageArea_) {
                cancelConnection();
                buffer_.clear();
                finishCandidate();
            }
        }
    }
}

void LMImageStoreDownloadRequest::connectionDidFinishLoading()
{
    finishCandidate();
}

void LMImageStoreDownloadRequest::connectionDidFailWithError(const QString& description)
{
    LMLog(QStringLiteral("Connection failed! Error - %1").arg(description));
    buffer_.clear();
    // Needed even when no connection was made, as for a refused address: it resets running_,
    // without which the next start() would be turned down.
    cancelConnection();
    tryNextCandidate();
}

void LMImageStoreDownloadRequest::finishCandidate()
{
    QImage picture;
    if (!buffer_.isEmpty() && delegate_) {
        // The area limit goes along because a body of 4096 bytes or less ends without its size
        // having been checked here.
        picture = delegate_->decodeImage(buffer_, maxAllowedImageArea_);
    }
    buffer_.clear();
    cancelConnection();
    if (!picture.isNull()) {
        report(picture);
    } else {
        tryNextCandidate();
    }
}

void LMImageStoreDownloadRequest::tryNextCandidate()
{
    if (!candidateURLs_.isEmpty()) {
        start();
    } else {
        report(QImage());
    }
}

// Calls the store at most once. Deletion is deferred because the callers up the stack, and the
// store's handler, still use this object.
void LMImageStoreDownloadRequest::report(const QImage& image)
{
    if (reported_) {
        return;
    }
    reported_ = true;
    if (delegate_) {
        if (image.isNull()) {
            delegate_->imageRequestDidRejectImage(this);
        } else {
            delegate_->imageRequest(this, image);
        }
    }
    deleteLater();
}

void LMImageStoreDownloadRequest::cancelConnection()
{
    if (connection_) {
        LMURLConnection* connection = connection_.data();
        connection_ = nullptr;
        connection->cancel();
        // Possibly inside one of its own callbacks: let it unwind first.
        connection->deleteLater();
    }
    running_ = false;
}

} // namespace lumora
