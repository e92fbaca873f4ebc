#pragma once

#include "http-server/HttpExchange.h"
#include "http-server/HttpRequest.h"
#include "http-server/HttpResponse.h"

#include <QMap>
#include <QString>

#include <memory>

namespace lumora::services {

// One peer the program talks to, served by the local services program under its own paths.
// Each service tells the program where to find it through LUMORA_* settings.
class LocalService {
public:
    virtual ~LocalService() = default;

    virtual bool handles(const http::HttpRequest& request) const = 0;
    // origin: "http://127.0.0.1:<port>" or, for a request that came over TLS,
    // "https://127.0.0.1:<tls port>", for replies that point back at the server.
    virtual http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) = 0;
    // Answers the exchange; a service whose answer takes time (made by another program, say)
    // keeps the exchange and answers later. The default answers handle() at once.
    virtual void respond(const std::shared_ptr<http::HttpExchange>& exchange, const QString& origin)
    {
        exchange->respond(handle(exchange->request(), origin));
    }
    // The settings that point the program at this service.
    virtual QMap<QString, QString> settings(const QString& origin) const = 0;
    // The settings of a service reached over https, given the TLS side's origin; asked only
    // when the server speaks TLS.
    virtual QMap<QString, QString> secureSettings(const QString& secureOrigin) const
    {
        Q_UNUSED(secureOrigin);
        return {};
    }
};

} // namespace lumora::services
