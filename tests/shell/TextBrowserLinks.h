#pragma once

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace lumora::test {

// Where the first link whose address starts with the prefix lies in the text view's viewport
// (the middle of its first character), with its address.
inline std::optional<QPoint> linkPoint(QTextBrowser* browser, const QString& prefix, QString* href = nullptr)
{
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isAnchor() && !format.anchorHref().isEmpty() && format.anchorHref().startsWith(prefix)) {
                QTextCursor cursor(browser->document());
                cursor.setPosition(fragment.position() + 1);
                if (href) {
                    *href = format.anchorHref();
                }
                return browser->cursorRect(cursor).center();
            }
        }
    }
    return std::nullopt;
}

} // namespace lumora::test
