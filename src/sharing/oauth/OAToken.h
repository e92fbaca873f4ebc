#pragma once

#include <QString>

namespace lumora {

// An OAuth token: the key sent with each request and the secret that signs it.
class OAToken {
public:
    OAToken() = default;
    OAToken(QString key, QString secret) : key_(std::move(key)), secret_(std::move(secret)) {}
    virtual ~OAToken() = default;
    OAToken(const OAToken&) = default;
    OAToken& operator=(const OAToken&) = default;

    const QString& key() const { return key_; }
    const QString& secret() const { return secret_; }
    void setKey(QString key) { key_ = std::move(key); }
    void setSecret(QString secret) { secret_ = std::move(secret); }

    // A token usable for signing: a key and a secret, both present.
    bool isComplete() const { return !key_.isEmpty() && !secret_.isEmpty(); }

    // A token reply's body: name=value pairs joined by '&'; oauth_token and
    // oauth_token_secret, percent-decoded, give the key and the secret (absent ones stay empty).
    static OAToken fromHTTPResponseBody(const QString& body);

private:
    QString key_;
    QString secret_;
};

} // namespace lumora
