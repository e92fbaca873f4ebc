#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace lumora {

// The desktop's secret store (the Secret Service on the session bus, through QtKeychain): the
// only place the sharing clients keep tokens. There is no fallback: without a store, writes
// fail and nothing is kept anywhere else. Items live under the service name
// LUMORA_SECRET_STORE_SERVICE, one account name each. Callbacks come later from the event loop
// and are dropped once their context object (which may be null) is gone. Secrets are never logged.
class SecretStore {
public:
    enum class Status {
        Ok,
        NotFound,    // the store answered: no such item
        Unavailable, // no store, locked, refused or failed
    };
    using ReadDone = std::function<void(Status status, const QByteArray& secret)>;
    using Done = std::function<void(Status status)>;

    static void read(const QString& account, QObject* context, ReadDone done);
    static void write(const QString& account, const QByteArray& secret, QObject* context, Done done);
    // Removing an item that is not there is Ok.
    static void remove(const QString& account, QObject* context, Done done);

    static QString serviceName();
};

} // namespace lumora
