#pragma once

#include "local-services/LocalService.h"
#include "local-services/SocialAccounts.h"

#include <memory>

namespace lumora::services {

// The newsletter service over https: "/1.3/?method=listSubscribe" with a percent-encoded JSON
// body holding the API key, the list, the address and the options. Like the real service it
// answers HTTP 200 either way: the JSON value true when the address was subscribed, an object
// with "error" and "code" when not (a wrong key or list, an address that is no address).
class NewsletterService : public LocalService {
public:
    explicit NewsletterService(std::shared_ptr<SocialAccounts> accounts);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;
    QMap<QString, QString> secureSettings(const QString& secureOrigin) const override;

private:
    std::shared_ptr<SocialAccounts> accounts_;
};

// What the sharing peers were given in this run, as JSON at "/local/records.json".
class SocialRecordsService : public LocalService {
public:
    explicit SocialRecordsService(std::shared_ptr<SocialAccounts> accounts);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;

private:
    std::shared_ptr<SocialAccounts> accounts_;
};

} // namespace lumora::services
