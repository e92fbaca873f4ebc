/*
 * Builds the HTML of a link from an address and its visible text, escaping both.
 */
#include "shell/common/AttributedStringHyperlink.h"

namespace lumora {

QString hyperlinkFromString(const QString& text, const QUrl& url)
{
    // Both values go in with one call, so a "%2" inside an encoded address is not taken for the
    // second placeholder.
    return QStringLiteral("<a href=\"%1\" style=\"color: #0000ff; text-decoration: underline;\">%2</a>")
        .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace lumora
