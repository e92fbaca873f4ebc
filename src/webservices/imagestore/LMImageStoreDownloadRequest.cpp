#include "webservices/imagestore/LMImageStoreDownloadRequest.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "foundation/images/LMImageSizeQuery.h"
#include "webservices/imagestore/LMImageStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace lumora {

namespace {

constexpr std::uint64_t kFirstSizeQueryBytes = 4096;

// Error texts may quote the URL; its query stays out of the log.
QString describeFailure(QNetworkReply* reply)
{
    QString text = reply->errorString();
    const QString url = reply->url().toString();
    if (!url.isEmpty()) {
        text.replace(url, Log::redactedUrl(url));
    }
    return text;
}

} // namespace

LMImageStoreDownloadRequest::LMImageStoreDownloadRequest(
    const QVariant& item, const QStringList& urls, LMImageStore* delegate)
    : QObject(delegate)
    , item_(item)
    , delegate_(delegate)
    , candidateURLs_(urls)
{
}

LMImageStoreDownloadRequest::LMImageStoreDownloadRequest(const QVariant& item, const QString& url, LMImageStore* delegate)
    : LMImageStoreDownloadRequest(item, QStringList{url}, delegate)
{
}

LMImageStoreDownloadRequest::~LMImageStoreDownloadRequest()
{
    cancelConnection();
}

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
        QMetaObject::invokeMethod(
            this, [this, description] { connectionDidFailWithError(description); }, Qt::QueuedConnection);
        return true;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(BuildSettings::intValue(settings::RequestTimeoutSeconds, 60) * 1000);
    connection_ = delegate_->networkAccessManager()->get(request);
    connect(connection_, &QNetworkReply::metaDataChanged, this, &LMImageStoreDownloadRequest::connectionDidReceiveResponse);
    connect(connection_, &QNetworkReply::readyRead, this, &LMImageStoreDownloadRequest::connectionDidReceiveData);
    connect(connection_, &QNetworkReply::finished, this, [this] {
        if (connection_->error() == QNetworkReply::NoError) {
            connectionDidFinishLoading();
        } else {
            connectionDidFailWithError(describeFailure(connection_));
        }
    });
    return true;
}

void LMImageStoreDownloadRequest::connectionDidReceiveResponse()
{
    if (!connection_) {
        return;
    }
    buffer_.clear();
    const QVariant status = connection_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() >= 400) {
        // An error page is no picture of the artist: this candidate has failed. (Qt has
        // failed the reply itself already; dropping it is all that is left.)
        dropConnection();
        connectionDidFailWithError(QStringLiteral("Server returned status code %1").arg(status.toInt()));
        return;
    }
    const QVariant length = connection_->header(QNetworkRequest::ContentLengthHeader);
    if (maxAllowedContentLength_ > 0 && length.isValid() && length.toULongLong() > maxAllowedContentLength_) {
        cancelConnection();
        finishCandidate();
    }
}

void LMImageStoreDownloadRequest::connectionDidReceiveData()
{
    if (!connection_) {
        return;
    }
    buffer_.append(connection_->readAll());
    const auto length = std::uint64_t(buffer_.size());
    if (maxAllowedContentLength_ > 0 && length > maxAllowedContentLength_) {
        cancelConnection();
        buffer_.clear();
        finishCandidate();
        return;
    }
    if (maxAllowedImageArea_ > 0 && !imageSizeQuerySucceeded_
        && length > std::max(kFirstSizeQueryBytes, 2 * bufferSizeAtLastImageSizeQueryTrial_)) {
        const QSizeF size = imageSizeFromData(buffer_);
        bufferSizeAtLastImageSizeQueryTrial_ = length;
        // A size of zero or less is no size at all.
        if (size.width() > 0 && size.height() > 0) {
            imageSizeQuerySucceeded_ = true;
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
    if (connection_) {
        buffer_.append(connection_->readAll());
    }
    finishCandidate();
}

void LMImageStoreDownloadRequest::connectionDidFailWithError(const QString& description)
{
    LMLog(QStringLiteral("Connection failed! Error - %1").arg(description));
    buffer_.clear();
    dropConnection();
    tryNextCandidate();
}

void LMImageStoreDownloadRequest::finishCandidate()
{
    QImage picture;
    if (!buffer_.isEmpty() && delegate_) {
        picture = delegate_->decodeImage(buffer_, maxAllowedImageArea_);
    }
    buffer_.clear();
    dropConnection();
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
        QNetworkReply* connection = connection_;
        connection_ = nullptr;
        disconnect(connection, nullptr, this, nullptr);
        if (connection->error() == QNetworkReply::NoError) {
            connection->abort();
        }
        connection->deleteLater();
    }
    running_ = false;
}

void LMImageStoreDownloadRequest::dropConnection()
{
    if (connection_) {
        QNetworkReply* connection = connection_;
        connection_ = nullptr;
        disconnect(connection, nullptr, this, nullptr);
        connection->deleteLater();
    }
    running_ = false;
}

} // namespace lumora
