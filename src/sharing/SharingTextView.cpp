/*
 * Keeps a plain text editor within the limit of its formatter by checking text before it is
 * inserted. Typing, pasting and input methods each have their own entry point, and all three ask
 * acceptsInsertion first. A refused insertion is dropped whole, never shortened.
 */
#include "sharing/SharingTextView.h"

#include "shell/common/LimitedTextFieldFormatter.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace lumora {

SharingTextView::SharingTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setAccessibleName(QStringLiteral("Message"));
}

bool SharingTextView::acceptsInsertion(qsizetype units) const
{
    if (!formatter_) {
        return true;
    }
    const QString current = toPlainText();
    const QTextCursor cursor = textCursor();
    const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
    const qsizetype proposed = current.size() - selected + units;
    // An edit that does not lengthen the text passes even if the text is already over the limit:
    // replacing 10 selected units with 4 is fine.
    if (proposed <= current.size()) {
        return true;
    }
    QString text = current;
    // Spaces take the place of the new text, since only its length is known here. Sizes are in
    // UTF-16 units.
    text.replace(cursor.selectionStart(), selected, QString(units, u' '));
    return formatter_->isPartialStringValid(text, nullptr, nullptr);
}

void SharingTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A line break inside the text, never the end of editing.
        if (acceptsInsertion(1)) {
            textCursor().insertText(QStringLiteral("\n"));
        }
        event->accept();
        return;
    }
    const QString text = event->text();
    // Backspace and the like carry unprintable text, and Ctrl or Meta marks a shortcut; these
    // reach the base class unchecked.
    const bool inserts = !text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    if (inserts && !acceptsInsertion(text.size())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void SharingTextView::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText() && !acceptsInsertion(source->text().size())) {
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void SharingTextView::inputMethodEvent(QInputMethodEvent* event)
{
    // Text still being composed has an empty commit string and passes; the check comes when it is
    // committed.
    if (!event->commitString().isEmpty() && !acceptsInsertion(event->commitString().size())) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

} // namespace lumora
