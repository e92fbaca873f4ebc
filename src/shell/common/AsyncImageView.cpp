/*
 * Shows the picture of an address, trying the disk cache first and the network second. loadFromUrl
 * starts the work. On a download the connection reports to a relay, which passes on only what
 * belongs to the current connection. The view gathers the body in responseData_, decodes it at the
 * end, caches it under requestedUrl_ and tells the delegate. At most one connection is current: a
 * new load or a picture given directly cancels the one before. Failures found during a download go
 * through failLoad, which drops the partial body before the delegate hears of it.
 */
#include "shell/common/AsyncImageView.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "platform/XdgPaths.h"
#include "shell/common/AsyncImageViewDelegate.h"
#include "webservices/net/LMError.h"
#include "webservices/net/LMURLConnection.h"
#include "webservices/net/LMURLConnectionDelegate.h"
#include "webservices/net/LMURLRequest.h"
#include "webservices/net/LMURLResponse.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>

namespace lumora {

namespace {

// The most bytes one picture may have. A setting that is missing, not a number, zero or negative
// gives 4 MiB, that is 4194304 bytes.
qsizetype downloadLimit()
{
    bool ok = false;
    const qlonglong limit = BuildSettings::value(settings::ImageViewLimitBytes).toLongLong(&ok);
    return ok && limit > 0 ? static_cast<qsizetype>(limit) : qsizetype(4) * 1024 * 1024;
}

// Worked out once and kept for the process, like the rest of the cache's life.
const QString& cacheFolder()
{
    static const QString folder = [] {
        const QString path = XdgPaths::bundleCacheDirectory() + QStringLiteral("/AsyncImageView");
        if (!QDir().mkpath(path)) {
            Log::line(QStringLiteral("Image cache folder %1 cannot be made; pictures are not cached").arg(path));
        }
        // The path is returned even when the folder could not be made: reads then find no file and
        // writes are logged, while downloads go on as usual.
        return path;
    }();
    return folder;
}

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

// The connection holds its delegate weakly; this stands in for the view, which is no shared
// object, and is cut off when the view goes.
class AsyncImageView::ConnectionRelay final : public LMURLConnectionDelegate {
public:
    explicit ConnectionRelay(AsyncImageView* view) : view_(view) {}
    void detach() { view_ = nullptr; }

    void connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response) override
    {
        if (current(connection)) {
            view_->connectionDidReceiveResponse(response);
        }
    }
    void connectionDidReceiveData(LMURLConnection* connection, const QByteArray& data) override
    {
        if (current(connection)) {
            view_->connectionDidReceiveData(data);
        }
    }
    void connectionDidFinishLoading(LMURLConnection* connection) override
    {
        if (current(connection)) {
            view_->connectionDidFinishLoading();
        }
    }
    void connectionDidFailWithError(LMURLConnection* connection, const LMError& error) override
    {
        if (current(connection)) {
            view_->connectionDidFailWithError(error);
        }
    }

private:
    // A connection that was cancelled or replaced may still report. It no longer equals
    // connection_, so its late data cannot mix with the body of a newer load.
    bool current(LMURLConnection* connection) const { return view_ != nullptr && view_->connection_ == connection; }

    AsyncImageView* view_;
};

AsyncImageView::AsyncImageView(QWidget* parent) : QWidget(parent), relay_(std::make_shared<ConnectionRelay>(this)) {}

AsyncImageView::AsyncImageView(const QRect& frame, QWidget* parent) : AsyncImageView(parent)
{
    setGeometry(frame);
    enableInteraction_ = true;
}

AsyncImageView::~AsyncImageView()
{
    // The relay is cut off before the cancel, so a callback made during it, or later by a
    // connection that outlives the view, finds no view to call.
    relay_->detach();
    cancelLoad();
    delegate_ = nullptr;
}

LMURLConnection* AsyncImageView::connection() const
{
    return connection_.data();
}

bool AsyncImageView::isLoading() const
{
    return !connection_.isNull();
}

QString AsyncImageView::pathForImage(const QString& url)
{
    // A digest, not the URL's letters and digits: URLs that differ only in punctuation
    // ("a/b?c=1" and "ab?c1") must not share a picture.
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return cacheFolder() + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".img");
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a reader never meets a
// half-written picture. A failure is only logged, since the picture is already on screen and can
// be downloaded again.
void AsyncImageView::saveFileImage(const QByteArray& bytes, const QString& url)
{
    QSaveFile file(pathForImage(url));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Log::line(QStringLiteral("Image cache file %1 cannot be written").arg(file.fileName()));
    }
}

QImage AsyncImageView::loadFileImage(const QString& url)
{
    QFile file(pathForImage(url));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The format is found from the bytes themselves, as the ".img" suffix says nothing about it. A
    // damaged file gives a null image, which loadFromUrl treats as not cached, so a good download
    // later overwrites it.
    return QImage::fromData(file.readAll());
}

void AsyncImageView::setImage(const QImage& image)
{
    // A picture given directly replaces whatever was on its way: a download still running for
    // an earlier address must not land over it later.
    cancelLoad();
    responseData_.clear();
    showImage(image);
}

void AsyncImageView::showImage(const QImage& image)
{
    image_ = image;
    update();
}

void AsyncImageView::setImageScaling(ImageScaling scaling)
{
    imageScaling_ = scaling;
    update();
}

void AsyncImageView::setBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

void AsyncImageView::cancelLoad()
{
    if (connection_ != nullptr) {
        LMURLConnection* connection = connection_.data();
        // Cleared before cancel(), so that anything the connection reports while being cancelled
        // already fails the relay's test and isLoading() answers false.
        connection_ = nullptr;
        connection->cancel();
        // Possibly inside one of its own callbacks: let it unwind first.
        connection->deleteLater();
    }
}

// Reports through the delegate before returning when the picture is cached or the address is
// refused; otherwise the outcome comes through the connection's callbacks. requestedUrl_ changes
// only when a download starts, so after a cache hit it still names the last downloaded address.
void AsyncImageView::loadFromUrl(const QString& url)
{
    cancelLoad();
    // On a cache miss this shows a null image, so the former picture disappears at once instead of
    // standing in for the new one during the download.
    showImage(loadFileImage(url));
    if (!image_.isNull()) {
        if (delegate_ != nullptr) {
            delegate_->onImageLoaded(this, image_);
        }
        return;
    }
    const QUrl target(url);
    if (!isWebUrl(target)) {
        Log::line(QStringLiteral("Image view refused a picture address that is not http or https (scheme \"%1\")")
                      .arg(target.scheme()));
        if (delegate_ != nullptr) {
            delegate_->onImageFailed(this);
        }
        return;
    }
    requestedUrl_ = url;
    responseData_.clear();
    // Assigned before start(), because the relay drops reports from a connection that is not yet
    // connection_.
    connection_ = new LMURLConnection(LMURLRequest(target), relay_, this);
    connection_->start();
}

void AsyncImageView::connectionDidReceiveResponse(const LMURLResponse& response)
{
    // A body is counted from its latest response, so bytes gathered before this one are not part
    // of the picture.
    responseData_.clear();
    if (response.statusCode < 200 || response.statusCode > 299) {
        Log::line(QStringLiteral("Picture %1 answered with status %2").arg(Log::redactedUrl(requestedUrl_)).arg(response.statusCode));
        failLoad();
        return;
    }
    // Stays false when the header is absent or is not a number. The size is then checked only as
    // the data arrives.
    bool known = false;
    const qlonglong length = response.valueForHTTPHeaderField("Content-Length").toLongLong(&known);
    if (known && length > downloadLimit()) {
        Log::line(QStringLiteral("Picture %1 is larger than %2 bytes").arg(Log::redactedUrl(requestedUrl_)).arg(downloadLimit()));
        failLoad();
    }
}

void AsyncImageView::connectionDidReceiveData(const QByteArray& data)
{
    responseData_.append(data);
    // Checked on the running total, whatever length was announced. The buffer can pass the limit
    // by no more than the piece just appended.
    if (responseData_.size() > downloadLimit()) {
        Log::line(QStringLiteral("Picture %1 is larger than %2 bytes").arg(Log::redactedUrl(requestedUrl_)).arg(downloadLimit()));
        failLoad();
    }
}

void AsyncImageView::connectionDidFailWithError(const LMError& error)
{
    Log::line(QStringLiteral("Picture %1 failed: %2")
                  .arg(Log::redactedUrl(requestedUrl_), LMError::withoutURLQueries(error.localizedDescription())));
    failLoad();
}

void AsyncImageView::failLoad()
{
    // The load is ended and its bytes dropped before the delegate is called, so the delegate may
    // start another load from onImageFailed without this method undoing it.
    cancelLoad();
    responseData_.clear();
    if (delegate_ != nullptr) {
        delegate_->onImageFailed(this);
    }
}

void AsyncImageView::connectionDidFinishLoading()
{
    // The connection is let go first, so the delegate sees isLoading() false and may start a new
    // load from its callback.
    cancelLoad();
    const QByteArray bytes = std::exchange(responseData_, QByteArray());
    showImage(QImage::fromData(bytes));
    if (image_.isNull()) {
        if (delegate_ != nullptr) {
            delegate_->onImageFailed(this);
        }
        return;
    }
    // Reached only with bytes that decoded, so an error page sent with status 200 never enters the
    // cache.
    saveFileImage(bytes, requestedUrl_);
    if (delegate_ != nullptr) {
        delegate_->onImageLoaded(this, image_);
    }
}

void AsyncImageView::setAlphaValue(double alpha)
{
    if (alpha_ != alpha) {
        alpha_ = alpha;
        update();
    }
}

void AsyncImageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(alpha_);
    if (!image_.isNull()) {
        // Scaled to fit, proportions kept, centred; or at its own size in points.
        QSizeF size = QSizeF(image_.size()) / image_.devicePixelRatio();
        if (imageScaling_ == ImageScaling::ProportionallyUpOrDown) {
            size = size.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
        }
        // A 200 by 100 picture in a 100 by 100 view is scaled to 100 by 50 and drawn at (0, 25).
        // Unscaled, its x is -50 and the view's edges cut both sides.
        const QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
        painter.drawImage(target, image_);
    }
    if (borderColor_.isValid()) {
        painter.setPen(QPen(borderColor_, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(event->rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void AsyncImageView::mousePressEvent(QMouseEvent* event)
{
    // QWidget's own handler ignores the press, which lets it travel on to the parent widget.
    if (!enableInteraction_) {
        QWidget::mousePressEvent(event);
        return;
    }
    setAlphaValue(0.5);
    event->accept();
}

void AsyncImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!enableInteraction_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    setAlphaValue(1.0);
    event->accept();
    // Only a release over the view is a click: dragging off cancels it.
    if (rect().contains(event->position().toPoint()) && delegate_ != nullptr) {
        delegate_->onImageClicked(this);
    }
}

void AsyncImageView::leaveEvent(QEvent* event)
{
    if (enableInteraction_) {
        setAlphaValue(1.0);
    }
    QWidget::leaveEvent(event);
}

} // namespace lumora
