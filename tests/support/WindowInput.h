#pragma once

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace lumora::test {

// A click in the middle of a control, delivered to its window as the window system delivers it:
// the window's own handling (popovers closing on a press elsewhere, focus) sees it too.
inline void clickThroughWindow(QWidget* control)
{
    QWidget* top = control->window();
    QWindow* handle = top->windowHandle();
    ASSERT_TRUE(handle);
    QTest::mouseClick(handle, Qt::LeftButton, {}, control->mapTo(top, control->rect().center()));
}

// Types the text into whatever has the keyboard focus in the window, one key at a time.
inline void typeIntoWindow(QWidget* window, const QString& text)
{
    QWindow* handle = window->windowHandle();
    ASSERT_TRUE(handle);
    for (const QChar c : text) {
        QTest::keyClick(handle, c.toLatin1());
    }
}

// The widget an embedded page takes its input on: the end of its chain of focus proxies, there
// once the engine has made it.
inline QWidget* pageInputWidget(QWidget* page)
{
    QWidget* target = page;
    while (target && target->focusProxy()) {
        target = target->focusProxy();
    }
    return target != page ? target : nullptr;
}

} // namespace lumora::test
