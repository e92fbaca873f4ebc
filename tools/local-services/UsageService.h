#pragma once

#include "local-services/LocalService.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <functional>

namespace lumora::services {

// The usage-reporting service: "POST /usage/1/track" with the form fields of one event,
// answered in the JSON envelope of the makers' services ({"response": ...} or {"error": ...,
// "error_description": ...}). Each event is kept and logged (its name, session and device,
// never the application key). A wrong key or a missing field gets the error envelope; so does
// every event while the service is told to fail.
class UsageService : public LocalService {
public:
    static inline const QByteArray TrackPath = QByteArrayLiteral("/usage/1/track");

    struct Event {
        QString name;
        QString sessionKey;
        QString deviceIdentifier;
        QString deviceDescriptor;
        QString version;
        QUrlQuery fields;
    };

    using LogSink = std::function<void(const QByteArray& line)>;

    explicit UsageService(QString applicationKey, LogSink log = {});

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;

    // Every event from then on is answered with the error envelope.
    void setFailing(bool failing) { failing_ = failing; }
    bool failing() const { return failing_; }
    const QList<Event>& events() const { return events_; }

private:
    static http::HttpResponse error(int status, const QString& name, const QString& description);

    QString applicationKey_;
    LogSink log_;
    bool failing_ = false;
    QList<Event> events_;
};

} // namespace lumora::services
