/*
 * Carries one HTTP exchange at a time over the shared network manager, collecting the body as it
 * arrives. An exchange ends in finish() when a status came, or in fail() for a time-out, an
 * oversized body or a broken connection. Both take their callback out first, then clear everything
 * through cancel(), and only then call it. That order lets a callback start the next exchange on
 * the same object. Headers stay set from one start to the next.
 */
#include "sharing/ServiceRequest.h"

#include "webservices/net/LMURLConnection.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace lumora {

QByteArray ServiceRequest::Reply::header(const QByteArray& name) const
{
    for (const Header& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return {};
}

ServiceRequest::ServiceRequest(QObject* parent)
    : QObject(parent)
    , timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this,
            [this] { fail(LMError::urlError(LMURLErrorTimedOut, QStringLiteral("The request timed out"))); });
}

ServiceRequest::~ServiceRequest()
{
    cancel();
}

void ServiceRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    // Names are compared without case, so setting "accept" after "Accept" replaces the value and
    // keeps the first spelling.
    for (Header& header : headers_) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers_.append({name, value});
}

void ServiceRequest::start(const QByteArray& method, const QUrl& url, const QByteArray& body, Finished finished, Failed failed)
{
    // A running exchange is dropped silently: its callbacks are cleared, not called, before the
    // new ones are stored.
    cancel();
    finished_ = std::move(finished);
    failed_ = std::move(failed);
    body_.clear();
    limit_ = LMURLConnection::replyLimitBytes();
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) {
        // Secrets travel with these requests: nothing goes out unencrypted.
        QMetaObject::invokeMethod(this, [this] {
            fail(LMError::urlError(LMURLErrorUnsupportedURL, QStringLiteral("Only https addresses are used here")));
        }, Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const Header& header : headers_) {
        request.setRawHeader(header.first, header.second);
    }
    QNetworkAccessManager* manager = LMURLConnection::sharedNetworkAccessManager();
    reply_ = manager->sendCustomRequest(request, method, body);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        body_ += reply_->readAll();
        // Checking while data arrives ends an oversized download early instead of holding all of
        // it in memory.
        if (body_.size() > limit_) {
            fail(LMError::urlError(LMURLErrorDataLengthExceedsMaximum, QStringLiteral("The reply is too large")));
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &ServiceRequest::finish);
    // Arriving data does not restart the timer, so the limit covers the whole exchange, not just a
    // silent connection.
    timer_->start(timeoutSeconds_ * 1000);
}

void ServiceRequest::cancel()
{
    finished_ = nullptr;
    failed_ = nullptr;
    stop();
}

void ServiceRequest::stop()
{
    timer_->stop();
    if (QNetworkReply* reply = reply_.data()) {
        // The member is emptied and the signals are disconnected before abort(), because abort()
        // emits finished and would otherwise lead back into finish().
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ServiceRequest::finish()
{
    if (!reply_) {
        return;
    }
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The presence of a status decides, not the reply's error: Qt also reports a 404 as an error,
    // yet here it is a reply for the caller to judge.
    if (!status.isValid()) {
        const int code = LMURLConnection::errorCodeForNetworkError(reply_->error());
        // Error texts from Qt can contain the requested address, so its query is removed before
        // the text is passed on.
        fail(LMError::urlError(code ? code : LMURLErrorBadServerResponse, LMError::withoutURLQueries(reply_->errorString())));
        return;
    }
    Reply reply;
    reply.status = status.toInt();
    for (const auto& pair : reply_->rawHeaderPairs()) {
        reply.headers.append(pair);
    }
    // Bytes may still be unread at this point, so the size has to be checked once more after they
    // are added.
    body_ += reply_->readAll();
    if (body_.size() > limit_) {
        fail(LMError::urlError(LMURLErrorDataLengthExceedsMaximum, QStringLiteral("The reply is too large")));
        return;
    }
    reply.body = body_;
    const Finished finished = std::move(finished_);
    cancel();
    if (finished) {
        finished(reply);
    }
}

void ServiceRequest::fail(const LMError& error)
{
    // cancel() clears both callbacks, so this one must be taken out beforehand or the failure
    // would go unreported.
    const Failed failed = std::move(failed_);
    cancel();
    if (failed) {
        failed(error);
    }
}

} // namespace lumora
