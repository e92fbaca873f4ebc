#pragma once

#include "http-server/HttpRequest.h"
#include "http-server/HttpResponse.h"

#include <QMap>
#include <QString>

namespace lumora::services {

// One peer the program talks to, served by the local services program under its own paths.
// Each service tells the program where to find it through LUMORA_* settings.
class LocalService {
public:
    virtual ~LocalService() = default;

    virtual bool handles(const http::HttpRequest& request) const = 0;
    // origin: "http://127.0.0.1:<port>", for replies that point back at the server.
    virtual http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) = 0;
    // The settings that point the program at this service.
    virtual QMap<QString, QString> settings(const QString& origin) const = 0;
};

} // namespace lumora::services
