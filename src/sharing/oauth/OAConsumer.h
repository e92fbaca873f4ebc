#pragma once

#include <QString>

namespace lumora {

// The program's own OAuth identity at a service: its consumer key and secret.
class OAConsumer {
public:
    OAConsumer() = default;
    OAConsumer(QString key, QString secret) : key_(std::move(key)), secret_(std::move(secret)) {}

    const QString& key() const { return key_; }
    const QString& secret() const { return secret_; }

private:
    QString key_;
    QString secret_;
};

} // namespace lumora
