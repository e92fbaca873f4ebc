/*
 * Percent-encodes text; the result is ASCII, so Latin-1 loses nothing.
 */
#include "shell/common/StringEncoding.h"

#include <QUrl>

namespace lumora {

QString urlEncodedString(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace lumora
