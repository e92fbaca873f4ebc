/*
 * Keeps the accounts' tokens and posts in public containers that the services fill directly, and
 * adds the lookups, the JSON summary and the random strings they need.
 */
#include "local-services/SocialAccounts.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace lumora::services {

// The consumer key and secret are read from the build settings once, here.
SocialAccounts::SocialAccounts()
    : verifier_(BuildSettings::value(settings::TwitterConsumerKey), BuildSettings::value(settings::TwitterConsumerSecret))
{
}

// Request tokens are searched first, so they win if a key is in both maps. An unknown key gives
// nullopt, which differs from a known token with an empty secret.
std::optional<QString> SocialAccounts::secretOf(const QString& tokenKey) const
{
    if (const auto found = requestTokens.constFind(tokenKey); found != requestTokens.constEnd()) {
        return found->secret;
    }
    if (const auto found = accessTokens.constFind(tokenKey); found != accessTokens.constEnd()) {
        return found->secret;
    }
    return std::nullopt;
}

// Pictures are reduced to their byte counts and access tokens to their number, while texts and
// subscribers appear in full.
QJsonObject SocialAccounts::records() const
{
    QJsonArray statusList;
    for (const Status& status : statuses) {
        statusList.append(QJsonObject{{QStringLiteral("text"), status.text}, {QStringLiteral("screen_name"), status.screenName}});
    }
    QJsonArray pictureList;
    for (const Picture& picture : pictures) {
        pictureList.append(QJsonObject{{QStringLiteral("id"), picture.id},
                                       {QStringLiteral("message"), picture.message},
                                       {QStringLiteral("bytes"), int(picture.jpeg.size())}});
    }
    QJsonArray postList;
    for (const Post& post : facebookPosts) {
        postList.append(QJsonObject{{QStringLiteral("path"), post.path},
                                    {QStringLiteral("message"), post.message},
                                    {QStringLiteral("picture_bytes"), int(post.png.size())}});
    }
    return QJsonObject{
        {QStringLiteral("statuses"), statusList},
        {QStringLiteral("pictures"), pictureList},
        {QStringLiteral("facebook_posts"), postList},
        {QStringLiteral("subscribers"), QJsonArray::fromStringList(subscribers)},
        {QStringLiteral("access_tokens_issued"), int(accessTokens.size())},
    };
}

QString SocialAccounts::randomToken(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString token;
    for (int i = 0; i < length; ++i) {
        // 62 is the alphabet's length without its closing zero byte; bounded() excludes the upper
        // limit. Letters and digits need no escaping in addresses or forms.
        token += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    }
    return token;
}

// Returned as text because leading zeros count and the length may exceed what an integer holds.
QString SocialAccounts::randomDigits(int length)
{
    QString digits;
    for (int i = 0; i < length; ++i) {
        digits += QLatin1Char(char('0' + QRandomGenerator::system()->bounded(10)));
    }
    return digits;
}

} // namespace lumora::services
