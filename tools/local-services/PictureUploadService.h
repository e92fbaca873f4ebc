#pragma once

#include "local-services/LocalService.h"
#include "local-services/SocialAccounts.h"

#include <memory>

namespace lumora::services {

class MicroblogService;

// The picture host over https: "2/upload.json" takes a multipart message, key and media file,
// and checks the listener's microblog credentials that come echoed in
// X-Verify-Credentials-Authorization against the provider named in X-Auth-Service-Provider,
// which must be this run's microblog. It answers the picture's address and the message with
// apostrophes written as "&#039;", as the real host does; "/pictures/<id>" serves the picture.
class PictureUploadService : public LocalService {
public:
    PictureUploadService(std::shared_ptr<SocialAccounts> accounts, MicroblogService* microblog);

    bool handles(const http::HttpRequest& request) const override;
    http::HttpResponse handle(const http::HttpRequest& request, const QString& origin) override;
    QMap<QString, QString> settings(const QString& origin) const override;
    QMap<QString, QString> secureSettings(const QString& secureOrigin) const override;

private:
    http::HttpResponse upload(const http::HttpRequest& request, const QString& origin);

    std::shared_ptr<SocialAccounts> accounts_;
    MicroblogService* microblog_;
};

} // namespace lumora::services
