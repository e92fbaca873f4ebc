/*
 * Converts text to its UTF-8 percent-encoded form and back.
 */
#include "sharing/oauth/OAuthPercentEncoding.h"

namespace lumora {

QString OAuthPercentEncoding::encode(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("-._~")));
}

QString OAuthPercentEncoding::decode(const QByteArray& encoded, bool plusIsSpace)
{
    QByteArray bytes = encoded;
    // Done before unescaping, so an escaped plus, %2B, still comes out as '+'.
    if (plusIsSpace) {
        bytes.replace('+', ' ');
    }
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

} // namespace lumora
