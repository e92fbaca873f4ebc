#pragma once

#include "webservices/youtube/YoutubeVideo.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace lumora {

class LMError;
class LMURLConnection;
struct LMURLResponse;
class YoutubeMusicSearchRequestDelegate;

// One search of the video feed for an artist's music videos: GET
// <LUMORA_YOUTUBE_BASE_URL>/feeds/api/videos?q=<query>&category=Music&v=2&max-results=25, the
// Atom reply read into videos, and one report to the delegate: the videos that can be shown
// and played, or a failure text.
//
// Used once: make it, set the delegate, call search(). The delegate is not owned; an owner
// that drops the request or goes away while it runs clears it first (tearing the request down
// does too, and cancels the connection).
class YoutubeMusicSearchRequest : public QObject {
    Q_OBJECT
public:
    static inline const QString ConnectionFailedMessage = QStringLiteral("Request failed, please check your connection.");
    static inline const QString ParseFailedMessage = QStringLiteral("Error parsing the response.");

    explicit YoutubeMusicSearchRequest(QObject* parent = nullptr);
    ~YoutubeMusicSearchRequest() override;

    YoutubeMusicSearchRequestDelegate* delegate() const { return delegate_; }
    void setDelegate(YoutubeMusicSearchRequestDelegate* delegate) { delegate_ = delegate; }

    // Starts the search and returns at once; a second call is ignored.
    void search(const QString& query);
    // Reports the failure to the delegate, when one is set.
    void notifyError(const QString& message);

    bool isRunning() const { return connection_ != nullptr; }
    const QByteArray& responseData() const { return responseData_; }

    // The address a search for the query asks.
    static QUrl searchUrl(const QString& query);
    // The playable videos of a feed in feed order, or nothing when it is no XML document.
    static std::optional<YoutubeVideoList> videosFromFeed(const QByteArray& feed);

private:
    class ConnectionRelay;
    friend class ConnectionRelay;

    void connectionDidReceiveResponse(const LMURLResponse& response);
    void connectionDidReceiveData(const QByteArray& data);
    void connectionDidFinishLoading();
    void connectionDidFailWithError(const LMError& error);
    void releaseConnection();

    YoutubeMusicSearchRequestDelegate* delegate_ = nullptr;
    QByteArray responseData_;
    LMURLConnection* connection_ = nullptr; // owned; released with deleteLater
    std::shared_ptr<ConnectionRelay> relay_;
    bool started_ = false;
};

} // namespace lumora
