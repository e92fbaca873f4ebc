/*
 * Builds request errors and redacts the URLs inside message texts, so that descriptions can be
 * logged.
 */
#include "webservices/net/LMError.h"

#include "platform/Log.h"

#include <QRegularExpression>

namespace lumora {

LMError::LMError(QString domain, int code, QString localizedDescription)
    : domain_(std::move(domain))
    , code_(code)
    , description_(std::move(localizedDescription))
{
}

LMError LMError::urlError(int code, QString localizedDescription)
{
    return LMError(URLErrorDomain, code, std::move(localizedDescription));
}

QString LMError::withoutURLQueries(const QString& text)
{
    // A match ends at whitespace, a quote or an angle bracket, so a quoted URL leaves its closing
    // quote in the text.
    static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]+)"));
    QString out;
    // Where the previous match ended. With a URL at 4 to 24 in a text of 40 characters, the loop
    // copies 0 to 4 and adds the redacted URL, and the tail from 24 follows after the loop.
    // Without a URL the whole text is the tail.
    qsizetype last = 0;
    auto it = url.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += Log::redactedUrl(match.captured());
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace lumora
