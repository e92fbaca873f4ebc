#pragma once

#include <QString>
#include <QUrl>

namespace lumora {

// A mail draft for the listener's mail program: "mailto:?SUBJECT=…&BODY=…", both texts
// percent-encoded whole, so that nothing in them can add a recipient or a header.
class MailDraft {
public:
    static QUrl link(const QString& subject, const QString& body);
    // Hands the draft to the desktop; a failure is not reported.
    static void open(const QString& subject, const QString& body);
};

} // namespace lumora
