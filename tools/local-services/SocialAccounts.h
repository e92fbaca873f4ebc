#pragma once

#include "local-services/OAuthVerifier.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace lumora::services {

// What the local microblog, picture host, social network and newsletter know and keep: the
// tokens they handed out and what was posted to them. The services share one of these, as the
// picture host asks the microblog about credentials. Records are kept in memory for the run.
class SocialAccounts {
public:
    struct RequestToken {
        QString secret;
        QString pin;
        bool authorised = false;
    };
    struct AccessToken {
        QString secret;
        QString screenName;
        QString userId;
    };
    struct Status {
        QString text;
        QString screenName;
    };
    struct Picture {
        QString id;
        QString message;
        QByteArray jpeg;
    };
    struct Post {
        QString path;
        QString message;
        QByteArray png;
    };

    static inline const QString ScreenName = QStringLiteral("lumora_listener");
    static inline const QString UserId = QStringLiteral("4242");

    SocialAccounts();

    OAuthVerifier& verifier() { return verifier_; }
    // The token secret of a request or access token, for the verifier.
    std::optional<QString> secretOf(const QString& tokenKey) const;

    QMap<QString, RequestToken> requestTokens;
    QMap<QString, AccessToken> accessTokens;
    QList<Status> statuses;
    QList<Picture> pictures;
    QSet<QString> facebookTokens;
    QList<Post> facebookPosts;
    QStringList subscribers;

    // Everything posted, for tests and whoever runs the services: texts and sizes, no secrets.
    QJsonObject records() const;

    // Letters and digits from a cryptographic source.
    static QString randomToken(int length);
    static QString randomDigits(int length);

private:
    OAuthVerifier verifier_;
};

} // namespace lumora::services
