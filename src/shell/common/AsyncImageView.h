#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace lumora {

class AsyncImageViewDelegate;
class LMURLConnection;
struct LMURLResponse;
class LMError;

// An image view that shows the picture of a URL, from its disk cache when it has one, else
// downloaded (and then cached). While interaction is on, a press dims it and a release over it
// reports a click.
//
// Cache files live in <XDG cache>/<bundle id>/AsyncImageView, named by the SHA-256 of the URL
// text; they never expire. Only http and https URLs are loaded; a reply that is not a 2xx, is
// larger than LUMORA_IMAGE_VIEW_LIMIT_BYTES or does not decode ends in onImageFailed.
class AsyncImageView : public QWidget {
    Q_OBJECT
public:
    enum class ImageScaling {
        ProportionallyUpOrDown, // fit to the view, proportions kept, centred
        None,                   // at its own size, centred, cut by the view's edges
    };

    // As placed in a page's layout: interaction stays off until the owner turns it on.
    explicit AsyncImageView(QWidget* parent = nullptr);
    // initWithFrame: interaction on.
    explicit AsyncImageView(const QRect& frame, QWidget* parent = nullptr);
    ~AsyncImageView() override;

    void loadFromUrl(const QString& url);

    static QString pathForImage(const QString& url);
    static void saveFileImage(const QByteArray& bytes, const QString& url);
    // Null when there is no cache file or it does not decode.
    static QImage loadFileImage(const QString& url);

    QImage image() const { return image_; }
    // Shows the picture and cancels a download still running, so that it never lands later.
    void setImage(const QImage& image);

    // Not owned; an owner that goes away while a load may still report clears it first.
    AsyncImageViewDelegate* delegate() const { return delegate_; }
    void setDelegate(AsyncImageViewDelegate* delegate) { delegate_ = delegate; }

    QString requestedUrl() const { return requestedUrl_; }
    QByteArray responseData() const { return responseData_; }
    LMURLConnection* connection() const;
    bool isLoading() const;

    bool enableInteraction() const { return enableInteraction_; }
    void setEnableInteraction(bool enable) { enableInteraction_ = enable; }

    ImageScaling imageScaling() const { return imageScaling_; }
    void setImageScaling(ImageScaling scaling);

    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);

    QString flag() const { return flag_; }
    void setFlag(const QString& flag) { flag_ = flag; }

    double alphaValue() const { return alpha_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class ConnectionRelay;
    friend class ConnectionRelay;

    void connectionDidReceiveResponse(const LMURLResponse& response);
    void connectionDidReceiveData(const QByteArray& data);
    void connectionDidFailWithError(const LMError& error);
    void connectionDidFinishLoading();
    void showImage(const QImage& image);
    void cancelLoad();
    void failLoad();
    void setAlphaValue(double alpha);

    AsyncImageViewDelegate* delegate_ = nullptr;
    QByteArray responseData_;
    QString requestedUrl_;
    QPointer<LMURLConnection> connection_;
    std::shared_ptr<ConnectionRelay> relay_;
    bool enableInteraction_ = false;
    QColor borderColor_;
    ImageScaling imageScaling_ = ImageScaling::ProportionallyUpOrDown;
    QString flag_;
    QImage image_;
    double alpha_ = 1.0;
};

} // namespace lumora
