#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace lumora::test {

// The name a screen reader announces for the control (its accessible name, else its text).
inline QString spokenName(QWidget* control)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QString();
}

// The control Tab moves to from this one: the next in the focus chain that takes Tab focus and
// is shown and enabled.
inline QWidget* nextTabStop(QWidget* from)
{
    for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(from->window()) && next->isEnabled()) {
            return next;
        }
    }
    return nullptr;
}

} // namespace lumora::test
