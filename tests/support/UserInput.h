#pragma once

#include <QAccessible>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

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

// Picks a menu item by its title the way a listener does: a click on it.
inline void chooseMenuItem(QMenu* menu, const QString& title)
{
    ASSERT_TRUE(menu != nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    for (QAction* item : menu->actions()) {
        if (item->text() == title) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            return;
        }
    }
    ADD_FAILURE() << "no item " << title.toStdString();
}

// The menu's titles in order, "-" for a separator.
inline QStringList menuTitles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* item : menu->actions()) {
        out.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return out;
}

} // namespace lumora::test
