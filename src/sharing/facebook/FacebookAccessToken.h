#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumora {

// A Graph access token as the client keeps it: the token, when it expires (invalid: never)
// and the permissions it was granted.
class FacebookAccessToken {
public:
    QString token;
    QDateTime expiry;
    QStringList permissions;

    bool isEmpty() const { return token.isEmpty(); }
    bool isExpired(const QDateTime& now = QDateTime::currentDateTimeUtc()) const { return expiry.isValid() && expiry <= now; }
    // Usable for a request that needs these permissions.
    bool grants(const QStringList& wanted, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // As it lies in the secret store (JSON), and back.
    QByteArray serialised() const;
    static std::optional<FacebookAccessToken> fromSerialised(const QByteArray& data);
};

} // namespace lumora
