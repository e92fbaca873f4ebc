/*
 * Takes a request from New to an end state. start() prepares the URL request and either queues it
 * or runs it in place, and both ways lead through the same connection callbacks. These gather the
 * reply in buffer_, have it parsed and record the outcome in resultDict_, after which
 * informListeners() tells the controller and the delegate. The numeric order of the states
 * matters: the callbacks ignore a request at Finished or above, so a late one cannot report a
 * second outcome.
 */
#include "webservices/api/LMAbstractAPIRequest.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "webservices/api/LMAbstractAPIController.h"
#include "webservices/net/LMNSURLRequestQueue.h"
#include "webservices/api/LMResultDictionary.h"
#include "webservices/net/LMURLConnection.h"

#include <typeinfo>

namespace lumora {

namespace {

[[noreturn]] void raiseNoController()
{
    throw Exception(LMAbstractAPIRequest::NoControllerError, QStringLiteral("Cannot initialize API request without a controller"));
}

// Chooses the end state for a failure: a timeout gives TimedOut (5), a missing connection
// NotConnected (4), and other errors, such as an HTTP 404, Finished (3). Finished therefore does
// not mean success; successful() tells that.
qint32 stateForError(const LMError& error)
{
    if (error.domain() == LMError::URLErrorDomain) {
        if (error.code() == LMURLErrorTimedOut) {
            return LMAbstractAPIRequest::TimedOut;
        }
        if (error.code() == LMURLErrorNotConnectedToInternet) {
            return LMAbstractAPIRequest::NotConnected;
        }
    }
    return LMAbstractAPIRequest::Finished;
}

} // namespace

LMAbstractAPIRequest::LMAbstractAPIRequest()
{
    raiseNoController();
}

LMAbstractAPIRequest::LMAbstractAPIRequest(std::shared_ptr<LMAbstractAPIController> controller,
                                           std::shared_ptr<LMAPIRequestDelegate> andDelegate)
    : controller_(std::move(controller))
    , delegate_(std::move(andDelegate))
{
    if (!controller_) {
        raiseNoController();
    }
    // The flags are copied here, so changing them on the controller later does not affect this
    // request.
    debug_ = controller_->debug();
    synchronous_ = controller_->synchronous();
}

LMAbstractAPIRequest::~LMAbstractAPIRequest() = default;

void LMAbstractAPIRequest::setupDefaults() {}

void LMAbstractAPIRequest::prepareRequest()
{
    throw Exception::mustOverride(QStringLiteral("prepareRequest"));
}

bool LMAbstractAPIRequest::parse()
{
    // connectionDidFinishLoading() has already stored the raw bytes under this key. Calling the
    // base method replaces them with decoded text; an override that does not call it leaves the
    // bytes there.
    if (debug_) {
        resultDict_.insert(LMResultDictionary::ResponseKey, QString::fromUtf8(buffer_));
    }
    return true;
}

QString LMAbstractAPIRequest::notificationName() const
{
    return QStringLiteral("%1Finished").arg(className());
}

QString LMAbstractAPIRequest::className() const
{
    // typeid on the dereferenced object gives its dynamic type, so each subclass gets its own name
    // without overriding this method.
    return unqualifiedClassName(typeid(*this));
}

void LMAbstractAPIRequest::start()
{
    if (state_ != New) {
        LMLog(QStringLiteral("[%1 start] called twice").arg(className()));
        return;
    }
    if (!controller_ && !synchronous_) {
        LMLog(QStringLiteral("[%1 start]: no controller specified and not in synchronous modesea").arg(className()));
        return;
    }
    if (!request_) {
        prepareRequest();
        // When nothing was prepared the state stays New and no listener is told, so start() may be
        // called again.
        if (!request_) {
            LMLog(QStringLiteral("[%1 prepareRequest] failed to prepare request").arg(className()));
            return;
        }
    }
    // This reference keeps the request alive during the call and is the one handed to the queue.
    // weak_from_this() gives null for an object no shared_ptr owns, which allows a clearer
    // exception than std::bad_weak_ptr.
    const auto self = weak_from_this().lock();
    if (!self) {
        throw Exception(Exception::InternalInconsistency,
                        QStringLiteral("%1 must be owned by a std::shared_ptr to start").arg(className()));
    }

    if (!synchronous_) {
        LMNSURLRequestQueue::sharedLMNSURLRequestQueue()->enqueue(*request_, self);
        successful_ = true;
        state_ = Sent;
        return;
    }

    // The synchronous path plays the connection's part, calling the callbacks in the order
    // response, data, finish, with a null connection. Success is assumed here and withdrawn by a
    // failure or by parse().
    successful_ = true;
    state_ = Sent;
    LMURLResponse response;
    std::optional<LMError> failure;
    const QByteArray data = LMURLConnection::sendSynchronousRequest(*request_, &response, &failure);
    if (failure) {
        connectionDidFailWithError(nullptr, *failure);
        return;
    }
    connectionDidReceiveResponse(nullptr, response);
    // A status of 400 or more has already ended the request in the callback above, so its body is
    // dropped.
    if (state_ >= Finished) {
        return;
    }
    if (!data.isEmpty()) {
        connectionDidReceiveData(nullptr, data);
    }
    connectionDidFinishLoading(nullptr);
}

void LMAbstractAPIRequest::connectionDidReceiveResponse(LMURLConnection* connection, const LMURLResponse& response)
{
    if (state_ >= Finished) {
        return;
    }
    // Each accepted response starts a new body; bytes gathered before it are discarded.
    buffer_.clear();
    if (response.statusCode < 400) {
        return;
    }
    const LMError failure = LMError::urlError(response.statusCode,
                                              QStringLiteral("Server returned status code %1").arg(response.statusCode));
    // Cancelling with the error reports the failure to every listener of the connection, the
    // queue included, which frees the connection's slot.
    if (connection) {
        connection->cancelWithError(failure);
    }
    // Cancelling may already have led to connectionDidFailWithError() on this request, and the
    // state then shows an end. Otherwise, as with a null connection, the failure is reported here.
    if (state_ < Finished) {
        connectionDidFailWithError(connection, failure);
    }
}

void LMAbstractAPIRequest::connectionDidReceiveData(LMURLConnection*, const QByteArray& data)
{
    if (state_ >= Finished) {
        return;
    }
    buffer_.append(data);
}

void LMAbstractAPIRequest::connectionDidFinishLoading(LMURLConnection*)
{
    if (state_ >= Finished) {
        return;
    }
    state_ = Loaded;
    if (debug_) {
        resultDict_.insert(LMResultDictionary::ResponseKey, buffer_);
    }
    if (successful_) {
        // parse() may call setSuccessful(false) and still return true, so the flag is read only
        // after the call; either one being false makes the request fail.
        const bool parsed = parse();
        successful_ = parsed && successful_;
    }
    parserDidFinish();
}

void LMAbstractAPIRequest::connectionDidFailWithError(LMURLConnection*, const LMError& error)
{
    if (state_ >= Finished) {
        return;
    }
    // The error is kept in error_ only and is not put into the result dictionary; listeners read
    // it through error(). parse() does not run on this path.
    error_ = error;
    LMLog(QStringLiteral("Connection failed! Error - %1").arg(error.localizedDescription()));
    successful_ = false;
    state_ = stateForError(error);
    resultDict_.insert(LMResultDictionary::SuccessKey, false);
    resultDict_.insert(LMResultDictionary::StatusKey, state_);
    informListeners();
}

// Checks no state, so callers must make sure the request has not ended yet: each call informs the
// listeners.
void LMAbstractAPIRequest::parserDidFinish()
{
    state_ = Finished;
    resultDict_.insert(LMResultDictionary::SuccessKey, successful_);
    resultDict_.insert(LMResultDictionary::StatusKey, state_);
    informListeners();
}

void LMAbstractAPIRequest::informListeners()
{
    // Listeners may drop the last other reference to this request.
    const auto self = weak_from_this().lock();
    if (controller_) {
        controller_->requestDidFinish(*this);
    }
    // The controller is told first. A delegate that is the controller itself is not told again;
    // the cast brings both pointers to the same base type for the comparison.
    if (delegate_ && delegate_.get() != static_cast<LMAPIRequestDelegate*>(controller_.get())) {
        delegate_->requestDidFinish(*this);
    }
}

void LMAbstractAPIRequest::setObject(const QVariant& object, const QString& forKey)
{
    resultDict_.insert(forKey, object);
}

void LMAbstractAPIRequest::addError(const LMError& error)
{
    // toList() returns a copy, so the longer list has to be stored again; a missing key starts an
    // empty one. Adding an error leaves successful_ unchanged.
    QVariantList errors = resultDict_.value(LMResultDictionary::ErrorsKey).toList();
    errors.append(QVariant::fromValue(error));
    resultDict_.insert(LMResultDictionary::ErrorsKey, errors);
}

} // namespace lumora
