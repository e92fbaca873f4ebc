/*
 * Sorts a decoded reply into failure or result: one method looks for the error envelope, the other
 * takes out the payload.
 */
#include "webservices/api/LMAPIClient.h"

namespace lumora {

std::optional<LMError> LMAPIClient::checkResponseForErrors(const QVariant& response) const
{
    if (response.metaType().id() != QMetaType::QVariantMap) {
        return LMError::urlError(LMURLErrorCannotParseResponse, QStringLiteral("The service's reply is not a JSON object"));
    }
    const QVariantMap reply = response.toMap();
    // The key's presence alone marks a failure, so {"error": null} is an error too, with the
    // generic text and no name in the user info.
    if (!reply.contains(QStringLiteral("error"))) {
        return std::nullopt;
    }
    const QString name = reply.value(QStringLiteral("error")).toString();
    const QVariant description = reply.value(QStringLiteral("error_description"));
    QVariantMap userInfo;
    if (!name.isEmpty()) {
        userInfo.insert(kQLRemoteErrorName, name);
    }
    QString text;
    // A description becomes the message as it stands. Without one, {"error": "denied"} reads "The
    // service reported the error denied".
    if (description.isValid() && !description.isNull()) {
        text = description.toString();
        userInfo.insert(kQLRemoteErrorDescription, text);
    } else {
        text = name.isEmpty() ? QStringLiteral("The service reported an error")
                              : QStringLiteral("The service reported the error %1").arg(name);
    }
    LMError error(ErrorDomain, 0, text);
    error.setUserInfo(userInfo);
    return error;
}

// A missing "response" gives an invalid QVariant, not an error.
QVariant LMAPIClient::extractInnerResponse(const QVariant& response) const
{
    return response.toMap().value(QStringLiteral("response"));
}

} // namespace lumora
