#pragma once

#include "local-services/LocalService.h"
#include "local-services/SampleCatalogue.h"

#include <QFile>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace lumora::http {
class HttpServer;
}

namespace lumora::services {

// The local services: one HTTP server on 127.0.0.1 whose paths are shared out among the
// services added to it, the first that handles a path answering it. Every request line is
// logged (with the API key's value blotted out) when a log is set.
class UsageService;

class LocalServicesServer {
public:
    explicit LocalServicesServer(std::shared_ptr<const SampleCatalogue> catalogue);
    ~LocalServicesServer();
    LocalServicesServer(const LocalServicesServer&) = delete;
    LocalServicesServer& operator=(const LocalServicesServer&) = delete;

    // The music-metadata API, its pictures and the pages its links point at.
    void addStandardServices(const QString& echoNestApiKey);
    void addService(std::unique_ptr<LocalService> service);
    // The usage-reporting service among the standard ones (null before they are added).
    UsageService* usageService() const { return usage_; }

    bool listen(quint16 port = 0);
    quint16 port() const;
    QString errorString() const;
    // "http://127.0.0.1:<port>"
    QString origin() const;

    bool setLogFile(const QString& path);
    // Appends a line of a service's own to the log, when there is one.
    void logLine(const QByteArray& line);
    // The LUMORA_* settings that point the program at every service.
    QMap<QString, QString> settings() const;
    // Writes them as an INI file, whole: readers never see half a file.
    bool writeSettings(const QString& path) const;

    const std::shared_ptr<const SampleCatalogue>& catalogue() const { return catalogue_; }

    // The request line as logged: the api_key parameter's value replaced.
    static QByteArray redactedRequestLine(const QByteArray& requestLine);

private:
    std::shared_ptr<const SampleCatalogue> catalogue_;
    std::unique_ptr<http::HttpServer> server_;
    std::vector<std::unique_ptr<LocalService>> services_;
    QFile log_;
    UsageService* usage_ = nullptr;
};

} // namespace lumora::services
