/*
 * Builds a mailto link from a subject and a body and passes it to the shared URL opener.
 */
#include "shell/common/MailDraft.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "platform/UrlOpener.h"

namespace lumora {

QUrl MailDraft::link(const QString& subject, const QString& body)
{
    // Both parts go into one arg call: a chained second call could take percent signs and digits
    // in the encoded subject for placeholders.
    const QString text = QStringLiteral("mailto:?%1&%2")
                             .arg(QStringLiteral("SUBJECT=%1").arg(urlencodedString(subject)),
                                  QStringLiteral("BODY=%1").arg(urlencodedString(body)));
    return QUrl(text, QUrl::StrictMode);
}

void MailDraft::open(const QString& subject, const QString& body)
{
    UrlOpener::shared().openUrl(link(subject, body));
}

} // namespace lumora
