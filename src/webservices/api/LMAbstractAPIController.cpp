/*
 * Surrounds the life of a request with notifications. sendRequest() announces it and starts it;
 * the request later calls requestDidFinish(), which posts the outcome. An empty notification name
 * switches that notification off.
 */
#include "webservices/api/LMAbstractAPIController.h"

#include "platform/Exception.h"
#include "platform/NotificationCenter.h"
#include "webservices/api/LMAbstractAPIRequest.h"

namespace lumora {

LMAbstractAPIController::LMAbstractAPIController(QString apiKey)
    : apiKey_(std::move(apiKey))
{
}

LMAbstractAPIController::~LMAbstractAPIController() = default;

QString LMAbstractAPIController::defaultBaseURL() const
{
    throw Exception::mustOverride(QStringLiteral("defaultBaseURL"));
}

QString LMAbstractAPIController::notificationNameForWillSendRequest() const
{
    return {};
}

QString LMAbstractAPIController::notificationNameForDidReceiveReply() const
{
    return {};
}

// create() sets copier_ only for classes that can be constructed from a QString; for others this
// throws. The key is read at the time of the call, so one changed with setApiKey() carries over to
// the copy.
std::shared_ptr<LMAbstractAPIController> LMAbstractAPIController::copy() const
{
    if (!copier_) {
        throw Exception(Exception::InternalInconsistency,
                        QStringLiteral("Only controllers made by create() with an API key can be copied"));
    }
    return copier_(apiKey_);
}

void LMAbstractAPIController::sendRequest(const std::shared_ptr<LMAbstractAPIRequest>& request)
{
    if (!request) {
        return;
    }
    const QString willSend = notificationNameForWillSendRequest();
    if (!willSend.isEmpty()) {
        NotificationCenter::defaultCenter().postNotification(willSend, notificationObject());
    }
    // Starting comes after the announcement because a synchronous request can end, and post its
    // finished notification, before start() returns.
    request->start();
}

void LMAbstractAPIController::requestDidFinish(LMAbstractAPIRequest& request)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    const QString finished = request.notificationName();
    if (!finished.isEmpty()) {
        center.postNotification(finished, notificationObject(), request.resultDict());
    }
    // This notification carries no result dictionary; an observer that needs the result has to
    // listen for the finished one.
    const QString didReceive = notificationNameForDidReceiveReply();
    if (!didReceive.isEmpty()) {
        center.postNotification(didReceive, notificationObject());
    }
}

} // namespace lumora
