#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>

namespace lumora {

class LMError;
class LMImageStore;
class LMURLConnection;
struct LMURLResponse;

// One download of one item's picture: the candidate URLs are tried in order until one gives a
// picture, which goes to the store; when every candidate failed the store is told so. A
// candidate fails on a connection error, an HTTP status of 400 or more, a body that is no
// picture, or a limit: the announced or the received bytes above the byte limit, or the area
// that the header declares above the area limit (read as soon as 4096 bytes have arrived,
// then again each time the buffer has doubled, so the rest is never fetched).
//
// The connections are the program's own (LMURLConnection): a candidate's time-out counts its
// own exchange only, never the wait for a socket. The store owns its requests; a request
// deletes itself once it has reported.
class LMImageStoreDownloadRequest : public QObject {
    Q_OBJECT

public:
    LMImageStoreDownloadRequest(const QVariant& item, const QStringList& urls, LMImageStore* delegate);
    LMImageStoreDownloadRequest(const QVariant& item, const QString& url, LMImageStore* delegate);
    ~LMImageStoreDownloadRequest() override;

    // Starts the next candidate; false when none is left or one is running already.
    bool start();

    const QVariant& item() const { return item_; }
    const QStringList& candidateURLs() const { return candidateURLs_; }
    std::uint64_t maxAllowedContentLength() const { return maxAllowedContentLength_; }
    void setMaxAllowedContentLength(std::uint64_t bytes) { maxAllowedContentLength_ = bytes; }
    std::uint64_t maxAllowedImageArea() const { return maxAllowedImageArea_; }
    void setMaxAllowedImageArea(std::uint64_t pixels) { maxAllowedImageArea_ = pixels; }

    // The connection's callbacks.
    void connectionDidReceiveResponse(const LMURLResponse& response);
    void connectionDidReceiveData(const QByteArray& data);
    void connectionDidFinishLoading();
    void connectionDidFailWithError(const QString& description);

private:
    class ConnectionRelay;
    friend class ConnectionRelay;

    void cancelConnection();
    // Ends the current candidate: decodes what arrived, then reports or tries the next one.
    void finishCandidate();
    void tryNextCandidate();
    void report(const QImage& image);

    QVariant item_;
    QPointer<LMImageStore> delegate_;
    QStringList candidateURLs_;
    QPointer<LMURLConnection> connection_;
    std::shared_ptr<ConnectionRelay> relay_;
    bool running_ = false;
    bool reported_ = false;
    QByteArray buffer_;
    std::uint64_t maxAllowedContentLength_ = 0;
    std::uint64_t maxAllowedImageArea_ = 0;
    std::uint64_t bufferSizeAtLastImageSizeQueryTrial_ = 0;
    bool imageSizeQuerySucceeded_ = false;
};

} // namespace lumora
