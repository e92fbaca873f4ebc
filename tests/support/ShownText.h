#pragma once

#include <QString>
#include <QTextDocument>

namespace lumora::test {

// What a label or tool tip of this format shows for the text: Qt takes text that looks like
// markup for rich text unless it is told otherwise.
inline QString shownText(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text))) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A name as a service might send it, which Qt would take for markup.
inline QString markupLikeName()
{
    return QStringLiteral("<img src=\"file:///etc/hostname\"><b>Bold</b> &amp; Co");
}

} // namespace lumora::test
