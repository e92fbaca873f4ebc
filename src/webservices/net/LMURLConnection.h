#pragma once

#include "webservices/net/LMError.h"
#include "webservices/net/LMURLRequest.h"
#include "webservices/net/LMURLResponse.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace lumora {

class LMInflater;
class LMURLConnectionDelegate;

// One HTTP exchange over Qt's network access on the thread that made it, telling a delegate
// about the response, the data and the end. Unlike Qt it never waits forever (an exchange that
// stays silent for the request's time-out fails), never collects more than
// LUMORA_REPLY_LIMIT_BYTES, and inflates
// gzip and deflate bodies itself when the request asked for them ("Accept-Encoding" set by the
// request turns Qt's own inflation off). HTTP statuses of 400 and more are responses, not
// failures: the delegate decides.
// It declares no signals or slots of its own, so it needs no meta-object.
class LMURLConnection : public QObject {
public:
    // The delegate is not owned: it is locked for each callback and skipped once gone.
    LMURLConnection(LMURLRequest request, std::weak_ptr<LMURLConnectionDelegate> delegate, QObject* parent = nullptr);
    ~LMURLConnection() override;

    const LMURLRequest& request() const { return request_; }

    // Opens the connection; callbacks come later from the event loop, never from start(). With
    // six exchanges open to the same host on the same manager it waits for one of them to end,
    // and its clock starts only then.
    void start();
    // Stops without telling the delegate anything more.
    void cancel();
    // Stops and reports the error to the delegate as the connection's failure.
    void cancelWithError(const LMError& error);
    bool isFinished() const { return finished_; }

    // Sends the request and runs a local event loop until it ends. Answers the body; the
    // response and the error (none on success) go to the out-parameters.
    static QByteArray sendSynchronousRequest(const LMURLRequest& request, LMURLResponse* response,
                                             std::optional<LMError>* error);

    // How a Qt network error is reported: its code in the URL error domain.
    static int errorCodeForNetworkError(int qtNetworkError);

    // The manager shared by the connections of the main thread.
    static QNetworkAccessManager* sharedNetworkAccessManager();

    // The most bytes a reply may bring (announced, received or inflated) before it fails.
    static qsizetype replyLimitBytes();

private:
    void open();
    void restartClock();
    void releaseSlot();
    void deliverResponse();
    void readBody();
    void replyFinished();
    void timedOut();
    void fail(const LMError& error);
    void stopReply();
    bool deliverData(const QByteArray& data);
    std::shared_ptr<LMURLConnectionDelegate> lockDelegate() const { return delegate_.lock(); }

    LMURLRequest request_;
    std::weak_ptr<LMURLConnectionDelegate> delegate_;
    QNetworkAccessManager* manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QTimer* timer_ = nullptr;
    std::unique_ptr<LMInflater> inflater_;
    qsizetype limit_ = 0;
    qsizetype received_ = 0;
    bool responseDelivered_ = false;
    bool finished_ = false;
    std::pair<const QNetworkAccessManager*, QString> hostKey_;
    bool holdsSlot_ = false;
    bool waitingForSlot_ = false;
};

} // namespace lumora
