#pragma once

#include "webservices/api/LMAPIClient.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace lumora {

// Reports to the makers' usage service when the application becomes active ("activated") and
// when it stops being the active application ("deactivated"), with the application key, an
// identifier of this installation, a short device descriptor, the version and a session key
// that changes with each period of activity. Events are sent once, never stored or repeated;
// a failure is logged and dropped.
//
// The installation identifier is random, made once and kept in the user defaults: nothing of
// the machine's hardware leaves it. The application key never reaches the log.
class KWClient : public LMAPIClient {
public:
    static inline const QString DeviceIdentifierDefaultsKey = QStringLiteral("KWDeviceIdentifier");

    // A client of the service at the base URL, observing the application's active state.
    explicit KWClient(QUrl baseURL);
    ~KWClient() override;

    // The shared client, made once with the default base URL.
    static KWClient& instance();
    static void setApplicationKey(const QString& applicationKey);
    static void regenerateSessionKey();
    // A new session, then "activated". The application itself does not call it.
    static void activate();
    // LUMORA_USAGE_BASE_URL
    static QUrl defaultBaseURL();

    QString endpoint() const override;

    // Sends one event; content and metadata go as their text when they are given (valid).
    // Without an application key the event is logged as dropped.
    void track(const QString& event, const QVariant& content = {}, const QVariant& metadata = {});

    void generateSessionKey();
    void subscribeToNotifications();
    void unsubscribeFromNotifications();
    void trackBecameActive();
    void trackEnteredBackground();

    const QString& applicationKey() const { return applicationKey_; }
    void setInstanceApplicationKey(QString key) { applicationKey_ = std::move(key); }
    const QString& sessionKey() const { return sessionKey_; }

    // Forty upper-case hexadecimal digits, the same for every event of this installation.
    static QString deviceIdentifier();
    // "<bundle id>|<version>|<system name>|<system version>|<model>|1.0)"
    static QString deviceDescriptor();
    static QString deviceDescriptor(const QString& systemName, const QString& systemVersion, const QString& model);
    // The kernel's release as "major.minor.patch".
    static QString osxSystemVersion();
    static QString systemVersionFromRelease(const QString& release);
    // The machine's product name, "unknown" when the firmware names none.
    static QString systemModel();
    static QString systemModelFromFile(const QString& path);

    // The product name's file; tests point it elsewhere.
    static inline QString productNamePath = QStringLiteral("/sys/class/dmi/id/product_name");

private:
    void applicationStateChanged(Qt::ApplicationState state);

    QString applicationKey_;
    QString sessionKey_;
    bool active_ = false;
    std::unique_ptr<QObject> observer_;
};

} // namespace lumora
