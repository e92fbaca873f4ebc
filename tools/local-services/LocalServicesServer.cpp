/*
 * Runs a plain HTTP server and, on request, a TLS one in front of a single list of services. Both
 * servers feed the same handler, which logs the request and passes the exchange to the first
 * service that claims it, along with the origin of the side it came in on. Services are therefore
 * added in order of precedence. Settings are gathered after listening, because they carry the
 * ports really in use.
 */
#include "local-services/LocalServicesServer.h"

#include "http-server/HttpServer.h"
#include "http-server/LoopbackCertificateAuthority.h"
#include "local-services/EchoNestService.h"
#include "local-services/MicroblogService.h"
#include "local-services/NewsletterService.h"
#include "local-services/PictureUploadService.h"
#include "local-services/SocialNetworkService.h"
#include "local-services/PictureHostService.h"
#include "local-services/PictureService.h"
#include "local-services/SitePageService.h"
#include "local-services/StoreService.h"
#include "local-services/VideoFeedService.h"
#include "local-services/UsageService.h"
#include "platform/BuildSettings.h"
#include "platform/BuildSettingKeys.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace lumora::services {

LocalServicesServer::LocalServicesServer(std::shared_ptr<const SampleCatalogue> catalogue)
    : catalogue_(std::move(catalogue))
    , server_(std::make_unique<http::HttpServer>())
{
    // The origin is built anew for each request, not captured here, because the port is not known
    // until listen() has run. The handler holds this object's address, so the object must stay
    // where it is.
    server_->setHandler([this](const std::shared_ptr<http::HttpExchange>& exchange) { handle(exchange, origin()); });
}

void LocalServicesServer::handle(const std::shared_ptr<http::HttpExchange>& exchange, const QString& origin)
{
    const http::HttpRequest& request = exchange->request();
    // Logged before any service sees it, so a request that is answered late or with 404 still
    // leaves its line.
    logLine((request.secure ? QByteArrayLiteral("tls ") : QByteArray()) + redactedRequestLine(request.requestLine));
    for (const auto& service : services_) {
        if (service->handles(request)) {
            service->respond(exchange, origin);
            return;
        }
    }
    exchange->respond(http::HttpResponse(404, "not found\n", "text/plain; charset=utf-8"));
}

LocalServicesServer::~LocalServicesServer() = default;

void LocalServicesServer::addStandardServices(const QString& echoNestApiKey)
{
    addService(std::make_unique<EchoNestService>(catalogue_, echoNestApiKey));
    addService(std::make_unique<PictureService>(catalogue_));
    addService(std::make_unique<PictureHostService>(catalogue_));
    addService(std::make_unique<SitePageService>(catalogue_));
    addService(std::make_unique<StoreService>(catalogue_));
    addService(std::make_unique<VideoFeedService>(catalogue_));
    auto usage = std::make_unique<UsageService>(BuildSettings::value(settings::UsageApplicationKey),
                                                [this](const QByteArray& line) { logLine(line); });
    // The plain pointer is taken before the move empties the unique_ptr. services_ owns the object
    // from then on, and usageService() hands out this pointer.
    usage_ = usage.get();
    addService(std::move(usage));
    addSharingServices();
}

void LocalServicesServer::addSharingServices()
{
    auto accounts = std::make_shared<SocialAccounts>();
    auto microblog = std::make_unique<MicroblogService>(accounts);
    // The upload service gets a plain pointer to the microblog, which services_ owns. Growing the
    // vector moves only the unique_ptrs, so the address stays good while the microblog is in the
    // list.
    MicroblogService* verifier = microblog.get();
    addService(std::move(microblog));
    addService(std::make_unique<PictureUploadService>(accounts, verifier));
    addService(std::make_unique<SocialNetworkService>(accounts));
    addService(std::make_unique<NewsletterService>(accounts));
    addService(std::make_unique<SocialRecordsService>(accounts));
}

void LocalServicesServer::addService(std::unique_ptr<LocalService> service)
{
    services_.push_back(std::move(service));
}

bool LocalServicesServer::listen(quint16 port)
{
    return server_->listen(port);
}

quint16 LocalServicesServer::port() const
{
    return server_->port();
}

QString LocalServicesServer::errorString() const
{
    return tlsError_.isEmpty() ? server_->errorString() : tlsError_;
}

bool LocalServicesServer::listenTls(quint16 port, const QString& folder)
{
    // The authority comes first because the server's TLS configuration is taken from it, and it is
    // kept because settings() later names its file. If the port cannot be opened, tlsServer_ stays
    // set, which is why isTlsListening() asks the server too.
    authority_ = std::make_unique<http::LoopbackCertificateAuthority>(folder);
    if (!authority_->isValid()) {
        tlsError_ = authority_->errorString();
        return false;
    }
    tlsServer_ = std::make_unique<http::HttpServer>();
    tlsServer_->useTls(authority_->serverConfiguration());
    tlsServer_->setHandler([this](const std::shared_ptr<http::HttpExchange>& exchange) { handle(exchange, secureOrigin()); });
    if (!tlsServer_->listen(port)) {
        tlsError_ = tlsServer_->errorString();
        return false;
    }
    return true;
}

bool LocalServicesServer::isTlsListening() const
{
    return tlsServer_ && tlsServer_->isListening();
}

quint16 LocalServicesServer::tlsPort() const
{
    return tlsServer_ ? tlsServer_->port() : 0;
}

QString LocalServicesServer::secureOrigin() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(tlsPort());
}

QString LocalServicesServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

bool LocalServicesServer::setLogFile(const QString& path)
{
    // QFile cannot change its name while open, so the former log is closed first. Append keeps the
    // lines of earlier runs.
    log_.close();
    log_.setFileName(path);
    return log_.open(QIODevice::WriteOnly | QIODevice::Append);
}

void LocalServicesServer::logLine(const QByteArray& line)
{
    if (log_.isOpen()) {
        log_.write(line + '\n');
        log_.flush();
    }
}

QMap<QString, QString> LocalServicesServer::settings() const
{
    QMap<QString, QString> all{
        {settings::LocalServicesHost, QStringLiteral("127.0.0.1")},
        {settings::LocalServicesPort, QString::number(port())},
    };
    // Inserting a map overwrites keys already present, so where two services give the same key the
    // later one wins, and the secure settings below win over the plain ones.
    for (const auto& service : services_) {
        all.insert(service->settings(origin()));
    }
    if (isTlsListening()) {
        all.insert(settings::LocalServicesTlsPort, QString::number(tlsPort()));
        all.insert(settings::ExtraCaFile, authority_->authorityFile());
        for (const auto& service : services_) {
            all.insert(service->secureSettings(secureOrigin()));
        }
    }
    return all;
}

bool LocalServicesServer::writeSettings(const QString& path) const
{
    // Plain KEY=value lines that the program's INI reader takes as they are; values with the
    // characters that INI syntax gives a meaning to are quoted.
    QByteArray text;
    const QMap<QString, QString> all = settings();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        QString value = it.value();
        if (value.contains(QRegularExpression(QStringLiteral("[,;\"\\\\=\\s]")))) {
            value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
            value = QLatin1Char('"') + value + QLatin1Char('"');
        }
        text += it.key().toUtf8() + '=' + value.toUtf8() + '\n';
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text);
    return file.commit();
}

QByteArray LocalServicesServer::redactedRequestLine(const QByteArray& requestLine)
{
    // The match ends at the next & or space, so "GET /x?api_key=abc&format=xml HTTP/1.1" keeps
    // everything but abc.
    static const QRegularExpression key(QStringLiteral("([?&]api_key=)[^& ]*"));
    return QString::fromLatin1(requestLine).replace(key, QStringLiteral("\\1(redacted)")).toLatin1();
}

} // namespace lumora::services
