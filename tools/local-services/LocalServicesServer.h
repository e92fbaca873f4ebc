#pragma once

#include "local-services/LocalService.h"
#include "local-services/SampleCatalogue.h"

#include <QFile>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace lumora::http {
class HttpExchange;
class HttpServer;
class LoopbackCertificateAuthority;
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
    // The microblog, its picture host, the social network and the newsletter (over https), with
    // the record of what they were given at "/local/records.json".
    void addSharingServices();
    void addService(std::unique_ptr<LocalService> service);
    // The usage-reporting service among the standard ones (null before they are added).
    UsageService* usageService() const { return usage_; }

    bool listen(quint16 port = 0);
    quint16 port() const;
    QString errorString() const;
    // "http://127.0.0.1:<port>"
    QString origin() const;

    // The HTTPS side: a certificate authority made for this run (its files in `folder`, or in a
    // temporary folder when empty) and a second port with its server certificate for 127.0.0.1.
    // The settings then name the authority as LUMORA_EXTRA_CA_FILE.
    bool listenTls(quint16 port = 0, const QString& folder = {});
    bool isTlsListening() const;
    quint16 tlsPort() const;
    // "https://127.0.0.1:<tls port>"
    QString secureOrigin() const;
    const http::LoopbackCertificateAuthority* certificateAuthority() const { return authority_.get(); }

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
    void handle(const std::shared_ptr<http::HttpExchange>& exchange, const QString& origin);

    std::shared_ptr<const SampleCatalogue> catalogue_;
    std::unique_ptr<http::HttpServer> server_;
    std::unique_ptr<http::LoopbackCertificateAuthority> authority_;
    std::unique_ptr<http::HttpServer> tlsServer_;
    QString tlsError_;
    std::vector<std::unique_ptr<LocalService>> services_;
    QFile log_;
    UsageService* usage_ = nullptr;
};

} // namespace lumora::services
