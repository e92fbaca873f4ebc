#pragma once

#include "local-services/LocalService.h"
#include "local-services/SocialAccounts.h"

#include <memory>

namespace lumora::services {

// The microblog over https: the OAuth 1.0 sign-in with a PIN (request token, the authorisation
// page that shows a 7-digit PIN once access is allowed, access token), status updates and the
// credentials check that the picture host asks for. Every signed call is verified; a wrong
// signature, token or PIN is refused with 401. Plain http is refused.
class MicroblogService : public LocalService {
public:
    explicit MicroblogService(std::shared_ptr<SocialAccounts> accounts);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;
    QMap<QString, QString> secureSettings(const QString& secureOrigin) const override;

    // Checks a signed request to this service; the picture host checks its echoed credentials
    // through here too. On success the access token's record is given.
    std::optional<SocialAccounts::AccessToken> verifyAccess(const QByteArray& method, const QString& url,
                                                            const QByteArray& authorization, const QByteArray& formBody,
                                                            QString* reason);

private:
    http::HttpResponse requestToken(const http::HttpRequest& request, const QString& origin);
    http::HttpResponse authorizePage(const http::HttpRequest& request);
    http::HttpResponse authorizeDecision(const http::HttpRequest& request);
    http::HttpResponse accessToken(const http::HttpRequest& request, const QString& origin);
    http::HttpResponse statusUpdate(const http::HttpRequest& request, const QString& origin);
    http::HttpResponse verifyCredentials(const http::HttpRequest& request, const QString& origin);
    http::HttpResponse updateWithMedia(const http::HttpRequest& request, const QString& origin);

    std::shared_ptr<SocialAccounts> accounts_;
};

} // namespace lumora::services
