/*
 * Decides whether a token covers a request, and turns tokens into compact JSON and back. Both
 * directions use the same member names, so a change to one needs the same change to the other.
 */
#include "sharing/facebook/FacebookAccessToken.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumora {

bool FacebookAccessToken::grants(const QStringList& wanted, const QDateTime& now) const
{
    // A token whose expiry equals now already counts as expired. Past this check, an empty wanted
    // list is granted.
    if (isEmpty() || isExpired(now)) {
        return false;
    }
    for (const QString& permission : wanted) {
        if (!permissions.contains(permission)) {
            return false;
        }
    }
    return true;
}

QByteArray FacebookAccessToken::serialised() const
{
    QJsonObject object{
        {QStringLiteral("token"), token},
        {QStringLiteral("permissions"), QJsonArray::fromStringList(permissions)},
    };
    // A token that never expires gets no "expiry" member; reading it back leaves the field
    // invalid, which isExpired takes as never.
    if (expiry.isValid()) {
        object.insert(QStringLiteral("expiry"), expiry.toUTC().toString(Qt::ISODate));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FacebookAccessToken> FacebookAccessToken::fromSerialised(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    FacebookAccessToken result;
    result.token = object.value(u"token").toString();
    if (object.contains(u"expiry")) {
        result.expiry = QDateTime::fromString(object.value(u"expiry").toString(), Qt::ISODate);
    }
    for (const QJsonValue& permission : object.value(u"permissions").toArray()) {
        result.permissions.append(permission.toString());
    }
    // Without token text the other members are of no use, so the result is nothing.
    if (result.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

} // namespace lumora
