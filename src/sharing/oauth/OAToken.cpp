/*
 * Picks the key and the secret out of a token reply and ignores all other names in it.
 */
#include "sharing/oauth/OAToken.h"

#include "sharing/oauth/OAuthPercentEncoding.h"

#include <QStringList>

namespace lumora {

OAToken OAToken::fromHTTPResponseBody(const QString& body)
{
    OAToken token;
    for (const QString& pair : body.split(u'&', Qt::SkipEmptyParts)) {
        // Splitting at the first '=' leaves later ones in the value. If a name is repeated, its
        // last value wins.
        const qsizetype equals = pair.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        const QString name = pair.left(equals);
        const QString value = OAuthPercentEncoding::decode(pair.mid(equals + 1).toUtf8());
        if (name == u"oauth_token") {
            token.setKey(value);
        } else if (name == u"oauth_token_secret") {
            token.setSecret(value);
        }
    }
    return token;
}

} // namespace lumora
