/*
 * Converts text to escaped rich text whose lines may wrap at spaces.
 */
#include "shell/common/PlainTextToolTip.h"

#include <QTextDocument>

namespace lumora {

QString plainTextToolTip(const QString& text)
{
    // Converting an empty text would still give paragraph tags, and so a tool tip.
    if (text.isEmpty()) {
        return {};
    }
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace lumora
