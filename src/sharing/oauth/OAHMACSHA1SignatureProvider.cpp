/*
 * Signs a text with HMAC-SHA1; the 20-byte digest always becomes 28 Base64 characters, the last
 * one "=".
 */
#include "sharing/oauth/OAHMACSHA1SignatureProvider.h"

#include <QMessageAuthenticationCode>

namespace lumora {

QString OAHMACSHA1SignatureProvider::signClearText(const QString& text, const QString& secret)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text.toUtf8(), secret.toUtf8(), QCryptographicHash::Sha1).toBase64());
}

} // namespace lumora
