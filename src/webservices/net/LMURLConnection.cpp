#include "webservices/net/LMURLConnection.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "webservices/net/LMInflater.h"
#include "webservices/net/LMURLConnectionDelegate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace lumora {

namespace {

qsizetype replyLimit()
{
    bool ok = false;
    const qlonglong limit = BuildSettings::value(settings::ReplyLimitBytes).toLongLong(&ok);
    return ok && limit > 0 ? static_cast<qsizetype>(limit) : qsizetype(8) * 1024 * 1024;
}

// Qt reports statuses of 400 and more as errors of these two ranges; for us they are
// responses like any other.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

LMError tooLarge(qsizetype limit)
{
    return LMError::urlError(LMURLErrorDataLengthExceedsMaximum,
                             QStringLiteral("The reply is larger than %1 bytes").arg(limit));
}

// Collects what a synchronous send receives.
class CollectingDelegate : public LMURLConnectionDelegate {
public:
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

LMURLConnection::~LMURLConnection()
{
    stopReply();
}

QNetworkAccessManager* LMURLConnection::sharedNetworkAccessManager()
{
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
    if (reply_ || finished_) {
        return;
    }
    if (!manager_) {
        manager_ = sharedNetworkAccessManager();
    }
    limit_ = replyLimit();

    QNetworkRequest request(request_.url());
    for (const LMURLRequest::Header& header : request_.allHTTPHeaderFields()) {
        request.setRawHeader(header.first, header.second);
    }
    const QByteArray& method = request_.httpMethod();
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
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Redirects are followed; their heads are not the response.
        if (status.isValid() && (status.toInt() < 300 || status.toInt() >= 400)) {
            deliverResponse();
        }
    });
    connect(reply_, &QNetworkReply::readyRead, this, &LMURLConnection::readBody);
    connect(reply_, &QNetworkReply::finished, this, &LMURLConnection::replyFinished);

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &LMURLConnection::timedOut);
    const double ms = std::ceil(request_.timeoutInterval() * 1000.0);
    timer_->start(ms > 0 && ms < 2147483647.0 ? static_cast<int>(ms) : 2147483647);
}

void LMURLConnection::cancel()
{
    finished_ = true;
    stopReply();
}

void LMURLConnection::cancelWithError(const LMError& error)
{
    fail(error);
}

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
    const QByteArray encoding = response.valueForHTTPHeaderField("Content-Encoding");
    if (request_.hasHTTPHeaderField("Accept-Encoding") && LMInflater::handlesContentEncoding(encoding)) {
        inflater_ = std::make_unique<LMInflater>(limit_);
    } else {
        bool ok = false;
        const qlonglong announced = response.valueForHTTPHeaderField("Content-Length").toLongLong(&ok);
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
    deliverResponse();
    if (finished_ || !reply_) {
        return;
    }
    const QByteArray data = reply_->readAll();
    if (!data.isEmpty()) {
        deliverData(data);
    }
}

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
        if (bytes.isEmpty()) {
            return true;
        }
    }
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
    const QPointer<LMURLConnection> self(this);
    const QNetworkReply::NetworkError error = reply_->error();
    const bool hasStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (error != QNetworkReply::NoError && !(hasStatus && isHttpStatusError(error))) {
        fail(LMError::urlError(errorCodeForNetworkError(error), LMError::withoutURLQueries(reply_->errorString())));
        return;
    }
    readBody();
    if (!self || finished_) {
        return;
    }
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
    if (!reply_) {
        return;
    }
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    if (reply->isRunning()) {
        reply->abort();
    }
    reply->deleteLater();
}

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

QByteArray LMURLConnection::sendSynchronousRequest(const LMURLRequest& request, LMURLResponse* response,
                                                   std::optional<LMError>* error)
{
    // A manager of the calling thread's own: the send may happen off the main thread.
    QNetworkAccessManager manager;
    auto collector = std::make_shared<CollectingDelegate>();
    QEventLoop loop;
    {
        LMURLConnection connection(request, collector);
        connection.manager_ = &manager;
        connection.start();
        while (!collector->done) {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    if (response) {
        *response = collector->response;
    }
    if (error) {
        *error = collector->error;
    }
    return collector->error ? QByteArray() : collector->data;
}

} // namespace lumora
