/*
 * Runs one HTTP exchange on Qt's network access and turns the reply's signals into delegate
 * callbacks. start() either takes one of the host's slots and calls open(), or queues the
 * connection until the releaseSlot() of another one opens it. From then on the signals drive it:
 * the head goes through deliverResponse(), the body through readBody() and deliverData(), the end
 * through replyFinished() or fail(). An ending sets finished_ and calls stopReply(), which stops
 * the clock and hands the slot on, before the delegate hears of it. The slot table is shared by
 * the connections of a thread.
 */
#include "webservices/net/LMURLConnection.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "webservices/net/LMInflater.h"
#include "webservices/net/LMNetworkReachability.h"
#include "webservices/net/LMURLConnectionDelegate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <deque>
#include <map>

namespace lumora {

namespace {

// Qt reports statuses of 400 and more as errors of the content and server ranges, except 400
// and 418 (an invalid operation) and 407 (a proxy's demand); for us they are responses like
// any other.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // The tests rely on the numeric order of Qt's enum: a 404 (ContentNotFoundError) lies in the
    // first range, a 503 (ServiceUnavailableError) in the second.
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || error == QNetworkReply::ProxyAuthenticationRequiredError;
}

// A name that cannot be looked up or a host that cannot be reached says little on its own;
// with no route out of the machine it means that there is no network at all.
int errorCodeInContext(int code)
{
    if (code != LMURLErrorCannotFindHost && code != LMURLErrorCannotConnectToHost) {
        return code;
    }
    // The route is looked up only after a failure of these two kinds. If no reachability object
    // can be made, the original code stands.
    const auto internet = LMNetworkReachability::reachabilityForInternetConnection();
    if (internet && internet->currentReachabilityStatus() == LMNetworkReachability::NotReachable) {
        return LMURLErrorNotConnectedToInternet;
    }
    return code;
}

// Qt works on at most this many exchanges with one host at a time (one socket each) and keeps
// the others waiting inside, where nothing tells a request that waits from one whose server is
// silent. Connections beyond the number wait here instead, so that their clocks run only once
// their own exchange has begun.
constexpr int kExchangesPerHost = 6;

// The exchanges with one host: open counts the connections whose holdsSlot_ is set, and waiting
// lists the queued ones, first come first served. releaseSlot() removes the entry once both are
// empty.
struct HostSlots {
    int open = 0;
    std::deque<QPointer<LMURLConnection>> waiting;
};

using HostKey = std::pair<const QNetworkAccessManager*, QString>;

// Per thread: a manager and its connections belong to one thread.
std::map<HostKey, HostSlots>& hostSlots()
{
    thread_local std::map<HostKey, HostSlots> all;
    return all;
}

// Scheme and host are lower-cased and a missing port is filled in, so an https URL without a port
// and one that names 443 count against the same six slots. The manager is part of the key because
// Qt applies its limit within each manager.
HostKey hostKeyFor(const QNetworkAccessManager* manager, const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return {manager, QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(port)};
}

LMError tooLarge(qsizetype limit)
{
    return LMError::urlError(LMURLErrorDataLengthExceedsMaximum,
                             QStringLiteral("The reply is larger than %1 bytes").arg(limit));
}

// Collects what a synchronous send receives.
class CollectingDelegate : public LMURLConnectionDelegate {
public:
    // Data gathered before a response is dropped, so the result holds only what followed the
    // latest head.
    void connectionDidReceiveResponse(LMURLConnection*, const LMURLResponse& r) override
    {
        response = r;
        data.clear();
    }
    void connectionDidReceiveData(LMURLConnection*, const QByteArray& d) override { data += d; }
    void connectionDidFinishLoading(LMURLConnection*) override { done = true; }
    void connectionDidFailWithError(LMURLConnection*, const LMError& e) override
    {
        error = e;
        done = true;
    }

    LMURLResponse response;
    QByteArray data;
    // Stays empty on success; sendSynchronousRequest() tells failure from success by it.
    std::optional<LMError> error;
    bool done = false;
};

} // namespace

LMURLConnection::LMURLConnection(LMURLRequest request, std::weak_ptr<LMURLConnectionDelegate> delegate, QObject* parent)
    : QObject(parent)
    , request_(std::move(request))
    , delegate_(std::move(delegate))
{
}

// A connection destroyed in mid-exchange must give back its slot or leave the queue, or the others
// waiting for the host could be stuck. The delegate is told nothing.
LMURLConnection::~LMURLConnection()
{
    stopReply();
}

// A setting that is not a whole number, or is zero or negative, falls back to 8 MiB (8388608
// bytes), so the limit cannot be switched off.
qsizetype LMURLConnection::replyLimitBytes()
{
    bool ok = false;
    const qlonglong limit = BuildSettings::value(settings::ReplyLimitBytes).toLongLong(&ok);
    return ok && limit > 0 ? static_cast<qsizetype>(limit) : qsizetype(8) * 1024 * 1024;
}

QNetworkAccessManager* LMURLConnection::sharedNetworkAccessManager()
{
    // The pointer turns null when the post routine deletes the manager, so a later call makes a
    // new one and registers its deletion again.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        // Not a child of the application: children go after the application has half gone,
        // while Qt's HTTP thread may still deliver events through it (a crash at exit). A post
        // routine runs while the application is whole.
        manager = new QNetworkAccessManager();
        qAddPostRoutine([] { delete manager.data(); });
    }
    return manager;
}

void LMURLConnection::start()
{
    // A second start() does nothing, whether the connection is open, queued or over: a connection
    // serves one exchange and cannot be reused.
    if (reply_ || finished_ || waitingForSlot_) {
        return;
    }
    if (!manager_) {
        manager_ = sharedNetworkAccessManager();
    }
    // Read once here, so that the announced, received and inflated sizes of this exchange are held
    // to the same number.
    limit_ = replyLimitBytes();
    hostKey_ = hostKeyFor(manager_, request_.url());
    HostSlots& host = hostSlots()[hostKey_];
    // A queued connection has neither reply nor timer yet, so it cannot time out while it waits.
    if (host.open >= kExchangesPerHost) {
        waitingForSlot_ = true;
        host.waiting.emplace_back(this);
        return;
    }
    ++host.open;
    holdsSlot_ = true;
    open();
}

// Sends the request and sets up the clock. The caller must already have counted the slot and set
// holdsSlot_: start() does so for itself, releaseSlot() for the next in the queue.
void LMURLConnection::open()
{
    QNetworkRequest request(request_.url());
    for (const LMURLRequest::Header& header : request_.allHTTPHeaderFields()) {
        request.setRawHeader(header.first, header.second);
    }
    const QByteArray& method = request_.httpMethod();
    // Methods compare exactly, case included. What has no call of its own here, such as PATCH,
    // goes out as a custom request, and so does a DELETE with a body, since deleteResource() takes
    // none.
    if (method == "GET") {
        reply_ = manager_->get(request);
    } else if (method == "HEAD") {
        reply_ = manager_->head(request);
    } else if (method == "POST") {
        reply_ = manager_->post(request, request_.httpBody());
    } else if (method == "PUT") {
        reply_ = manager_->put(request, request_.httpBody());
    } else if (method == "DELETE" && request_.httpBody().isEmpty()) {
        reply_ = manager_->deleteResource(request);
    } else {
        reply_ = manager_->sendCustomRequest(request, method, request_.httpBody());
    }
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        restartClock();
        // A 200 or a 404 is delivered here and a 302 is passed over. A 3xx that ends the exchange,
        // such as a 304, is still delivered by readBody(), which does not look at the status.
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Redirects are followed; their heads are not the response.
        if (status.isValid() && (status.toInt() < 300 || status.toInt() >= 400)) {
            deliverResponse();
        }
    });
    connect(reply_, &QNetworkReply::readyRead, this, &LMURLConnection::readBody);
    // Bytes going out count as activity too, so a long upload does not time out while it makes
    // progress.
    connect(reply_, &QNetworkReply::uploadProgress, this, &LMURLConnection::restartClock);
    connect(reply_, &QNetworkReply::finished, this, &LMURLConnection::replyFinished);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &LMURLConnection::timedOut);
    // Rounded up, so that 0.0004 s gives 1 ms and not 0, which would fire at once; 60 s gives
    // 60000 ms. Zero, negative, NaN and too large values take the largest int, about 24.8 days.
    const double ms = std::ceil(request_.timeoutInterval() * 1000.0);
    timer_->setInterval(ms > 0 && ms < 2147483647.0 ? static_cast<int>(ms) : 2147483647);
    timer_->start();
}

// Starts the silence interval afresh. A stopped or expired timer is left alone, so a late signal
// cannot revive the clock of an exchange that has ended.
void LMURLConnection::restartClock()
{
    if (timer_ && timer_->isActive()) {
        timer_->start();
    }
}

// Gives up this connection's slot or its place in the queue and opens the next in line. Both flags
// are cleared on the way, so further calls change nothing, and a connection that was never started
// has nothing to give back.
void LMURLConnection::releaseSlot()
{
    auto& all = hostSlots();
    const auto found = all.find(hostKey_);
    if (found == all.end()) {
        holdsSlot_ = waitingForSlot_ = false;
        return;
    }
    HostSlots& host = found->second;
    if (waitingForSlot_) {
        waitingForSlot_ = false;
        // This works from the destructor too: a QPointer is cleared only in QObject's own
        // destructor, which runs later.
        std::erase_if(host.waiting, [this](const QPointer<LMURLConnection>& waiting) { return waiting == this; });
    }
    if (holdsSlot_) {
        holdsSlot_ = false;
        --host.open;
        // With six open and two waiting, the end of one takes open from 6 to 5; the first waiter
        // brings it back to 6 and the loop stops. An entry whose connection is gone is dropped and
        // the next one tried.
        while (!host.waiting.empty() && host.open < kExchangesPerHost) {
            const QPointer<LMURLConnection> next = host.waiting.front();
            host.waiting.pop_front();
            if (next && next->waitingForSlot_) {
                // The flags and the count change before open(), so the next connection already
                // owns its slot when its exchange begins.
                next->waitingForSlot_ = false;
                next->holdsSlot_ = true;
                ++host.open;
                next->open();
            }
        }
    }
    if (host.open == 0 && host.waiting.empty()) {
        all.erase(found);
    }
}

// Setting finished_ also keeps a later start() from opening the connection, even if it had never
// been started.
void LMURLConnection::cancel()
{
    finished_ = true;
    stopReply();
}

// Does nothing once the connection has finished. The delegate is called before this returns, not
// from the event loop.
void LMURLConnection::cancelWithError(const LMError& error)
{
    fail(error);
}

// Passes on the head of the reply, at most once. It is called from the head's signal as well as
// from readBody(), so that the response precedes the data whichever comes first.
void LMURLConnection::deliverResponse()
{
    if (responseDelivered_ || finished_ || !reply_) {
        return;
    }
    responseDelivered_ = true;
    LMURLResponse response;
    response.url = reply_->url();
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.statusCode = status.isValid() ? status.toInt() : 0;
    for (const auto& pair : reply_->rawHeaderPairs()) {
        response.headers.append({pair.first, pair.second});
    }
    // Qt leaves the body compressed only if the request set Accept-Encoding itself; otherwise the
    // bytes arrive inflated and must not be inflated again.
    const QByteArray encoding = response.valueForHTTPHeaderField("Content-Encoding");
    if (request_.hasHTTPHeaderField("Accept-Encoding") && LMInflater::handlesContentEncoding(encoding)) {
        inflater_ = std::make_unique<LMInflater>(limit_);
    } else {
        bool ok = false;
        const qlonglong announced = response.valueForHTTPHeaderField("Content-Length").toLongLong(&ok);
        // An oversized reply fails before its body is collected, and the delegate then gets the
        // error without a response. A HEAD reply may announce any length, as it brings no body.
        if (ok && announced > limit_ && request_.httpMethod() != "HEAD") {
            fail(tooLarge(limit_));
            return;
        }
    }
    if (const auto delegate = lockDelegate()) {
        delegate->connectionDidReceiveResponse(this, response);
    }
}

void LMURLConnection::readBody()
{
    restartClock();
    deliverResponse();
    // The delegate may have cancelled on the response, or the announced size may have failed the
    // connection; the body is then left unread.
    if (finished_ || !reply_) {
        return;
    }
    const QByteArray data = reply_->readAll();
    if (!data.isEmpty()) {
        deliverData(data);
    }
}

// Inflates the bytes if needed, counts them and hands them on. Answers false when the connection
// is over, by a failure here or by a cancel from the delegate.
bool LMURLConnection::deliverData(const QByteArray& data)
{
    QByteArray bytes = data;
    if (inflater_) {
        bytes.clear();
        if (!inflater_->feed(data, bytes)) {
            fail(inflater_->exceededLimit()
                     ? tooLarge(limit_)
                     : LMError::urlError(LMURLErrorCannotDecodeContentData, QStringLiteral("The reply's compressed body is corrupt")));
            return false;
        }
        // The inflater can take in bytes, such as part of a header, without giving any out; the
        // delegate is not called with empty data.
        if (bytes.isEmpty()) {
            return true;
        }
    }
    // Counts what the delegate gets, so inflated bytes for a compressed body. A total equal to the
    // limit still passes.
    received_ += bytes.size();
    if (received_ > limit_) {
        fail(tooLarge(limit_));
        return false;
    }
    if (const auto delegate = lockDelegate()) {
        delegate->connectionDidReceiveData(this, bytes);
    }
    return !finished_;
}

void LMURLConnection::replyFinished()
{
    if (finished_ || !reply_) {
        return;
    }
    // Turns null if the connection is destroyed while readBody() runs the delegate.
    const QPointer<LMURLConnection> self(this);
    const QNetworkReply::NetworkError error = reply_->error();
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool errorStatus = status.isValid() && status.toInt() >= 400;
    // A 404 reported as ContentNotFoundError goes on as a response. A 404 whose connection broke
    // off (RemoteHostClosedError) fails, as does any error without a status of 400 or more.
    if (error != QNetworkReply::NoError && !(errorStatus && isHttpStatusError(error))) {
        fail(LMError::urlError(errorCodeInContext(errorCodeForNetworkError(error)),
                               LMError::withoutURLQueries(reply_->errorString())));
        return;
    }
    // Takes what is left in the reply, and delivers the response of a reply without a body, for
    // which readyRead may never come.
    readBody();
    if (!self || finished_) {
        return;
    }
    // Only the end of the reply shows that a compressed stream was cut short; up to here each
    // piece may have inflated without error.
    if (inflater_ && !inflater_->finish()) {
        fail(LMError::urlError(LMURLErrorCannotDecodeContentData, QStringLiteral("The reply's compressed body is incomplete")));
        return;
    }
    finished_ = true;
    stopReply();
    if (const auto delegate = lockDelegate()) {
        delegate->connectionDidFinishLoading(this);
    }
}

void LMURLConnection::timedOut()
{
    fail(LMError::urlError(LMURLErrorTimedOut, QStringLiteral("The request timed out")));
}

// The common way to fail. The first ending wins: finished_ is set before the delegate is called,
// so a failure or cancel from within the callback brings no second one.
void LMURLConnection::fail(const LMError& error)
{
    if (finished_) {
        return;
    }
    finished_ = true;
    stopReply();
    if (const auto delegate = lockDelegate()) {
        delegate->connectionDidFailWithError(this, error);
    }
}

void LMURLConnection::stopReply()
{
    if (timer_) {
        timer_->stop();
    }
    if (reply_) {
        // Detached and disconnected before abort(), which emits finished() at once and would
        // otherwise run replyFinished() again.
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        if (reply->isRunning()) {
            reply->abort();
        }
        // Deleted later because this often runs inside one of the reply's own signals.
        reply->deleteLater();
    }
    // Last: the next connection waiting for this host opens at once.
    releaseSlot();
}

// Takes an int because the header only forward-declares QNetworkReply and so cannot name its enum.
// The two host codes are provisional for replyFinished(): errorCodeInContext() may turn them into
// "not connected".
int LMURLConnection::errorCodeForNetworkError(int qtNetworkError)
{
    switch (static_cast<QNetworkReply::NetworkError>(qtNetworkError)) {
    case QNetworkReply::NoError:
        return 0;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return LMURLErrorCannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
        return LMURLErrorNetworkConnectionLost;
    case QNetworkReply::HostNotFoundError:
        return LMURLErrorCannotFindHost;
    case QNetworkReply::TimeoutError:
        return LMURLErrorTimedOut;
    case QNetworkReply::OperationCanceledError:
        return LMURLErrorCancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return LMURLErrorSecureConnectionFailed;
    // Qt has no "no route" code of its own: a network that cannot be reached (no interface, no
    // route) arrives as one of these.
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
        return LMURLErrorNotConnectedToInternet;
    case QNetworkReply::ProtocolUnknownError:
        return LMURLErrorUnsupportedURL;
    case QNetworkReply::ProtocolFailure:
        return LMURLErrorCannotParseResponse;
    default:
        return LMURLErrorBadServerResponse;
    }
}

// The connection holds its delegate weakly, so the collector must be kept alive here. Other events
// of the calling thread are handled during the wait as well.
QByteArray LMURLConnection::sendSynchronousRequest(const LMURLRequest& request, LMURLResponse* response,
                                                   std::optional<LMError>* error)
{
    // A manager of the calling thread's own: the send may happen off the main thread.
    QNetworkAccessManager manager;
    auto collector = std::make_shared<CollectingDelegate>();
    QEventLoop loop;
    {
        LMURLConnection connection(request, collector);
        // Set before start(), which would otherwise take the shared manager. As the manager is
        // part of the host key, this send never queues behind other connections.
        connection.manager_ = &manager;
        connection.start();
        while (!collector->done) {
            // Sleeps until something happens. The request's own clock wakes it too, so a silent
            // server ends the loop with a time-out.
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    if (response) {
        *response = collector->response;
    }
    if (error) {
        *error = collector->error;
    }
    // A body that broke off is not handed out, though the response may be filled in along with the
    // error.
    return collector->error ? QByteArray() : collector->data;
}

} // namespace lumora
