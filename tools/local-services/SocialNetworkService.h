#pragma once

#include "local-services/LocalService.h"
#include "local-services/SocialAccounts.h"

#include <memory>

namespace lumora::services {

// The social network over https: the login dialog ("/dialog/oauth", a page with "Log In" and
// "Cancel" that returns to the registered address with the token in its fragment, or with
// error=access_denied), the page it returns to, and the Graph posts "me/feed" (a form) and
// "me/photos" (multipart with a PNG "source"), each answered {"id": ...} for a known token and a
// Graph error otherwise.
class SocialNetworkService : public LocalService {
public:
    explicit SocialNetworkService(std::shared_ptr<SocialAccounts> accounts);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;
    QMap<QString, QString> secureSettings(const QString& secureOrigin) const override;

    static constexpr qint64 kTokenLifetimeSeconds = 5183999;

private:
    http::HttpResponse loginDialog(const http::HttpRequest& request, const QString& origin);
    http::HttpResponse loginDecision(const http::HttpRequest& request, const QString& origin);
    http::HttpResponse graphPost(const http::HttpRequest& request);

    std::shared_ptr<SocialAccounts> accounts_;
};

} // namespace lumora::services
