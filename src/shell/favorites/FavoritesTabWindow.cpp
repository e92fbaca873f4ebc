/*
 * Carries the tab bar in a separate top-level window and keeps it placed over the main window. The
 * constructor takes the bar as its child and filters the main window's events; moves, resizes and
 * visibility changes then reach followMainWindow, which applies the frame from frameForMainWindow.
 * The hidden_ flag set by hideTabs outranks those events, so tabs taken away stay away until
 * hideTabs(false).
 */
#include "shell/favorites/FavoritesTabWindow.h"

#include "shell/common/BlackButton.h"
#include "shell/favorites/FavoritesTabBar.h"

#include <QEvent>
#include <QShortcut>
#include <QTimer>

namespace lumora {

FavoritesTabWindow::FavoritesTabWindow(QWidget* mainWindow, FavoritesTabBar* tabBar, int stripHeight)
    // It never takes the focus: a click on a tab leaves the main window the active one.
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus)
    , mainWindow_(mainWindow)
    , tabBar_(tabBar)
    , stripHeight_(stripHeight)
{
    setObjectName(QStringLiteral("favoritesOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (tabBar_) {
        tabBar_->setParent(this);
        tabBar_->move(0, 0);
        // setParent hides a widget, so the bar has to be shown again.
        tabBar_->show();
        setFixedSize(tabBar_->size());
    } else {
        setFixedSize(0, 0);
    }
    if (mainWindow_) {
        mainWindow_->installEventFilter(this);
        // The tabs are out of the main window's focus chain: each has a key there.
        if (tabBar_) {
            const QList<BlackButton*> tabs{tabBar_->favButton(), tabBar_->trendingButton(), tabBar_->recommendedButton()};
            for (int i = 0; i < tabs.size(); ++i) {
                auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), mainWindow_);
                QPointer<BlackButton> tab = tabs[i];
                connect(shortcut, &QShortcut::activated, this, [tab] {
                    if (tab) {
                        tab->click();
                    }
                });
                // The shortcuts belong to the main window, so that they work while it is active;
                // without this they would outlive this window.
                connect(this, &QObject::destroyed, shortcut, &QObject::deleteLater);
            }
        }
    }
}

FavoritesTabWindow::~FavoritesTabWindow()
{
    if (mainWindow_) {
        mainWindow_->removeEventFilter(this);
    }
}

FavoritesTabBar* FavoritesTabWindow::tabBar() const
{
    return tabBar_;
}

QRect FavoritesTabWindow::frameForMainWindow() const
{
    if (!mainWindow_) {
        return QRect(QPoint(0, 0), size());
    }
    // Measured from the bottom edge of the main window's frame: the strip, a one-pixel gap, then
    // this window.
    const QRect frame = mainWindow_->frameGeometry();
    const int above = stripHeight_ > 0 ? stripHeight_ + 1 : 1;
    // With a main window at y 100, 600 high, and a strip of 75, bottom is 700 - 76 = 624; a window
    // 30 high then covers rows 594 to 623, row 624 is the gap and the strip begins at 625.
    const int bottom = frame.y() + frame.height() - above;
    return QRect(frame.x(), bottom - height(), width(), height());
}

void FavoritesTabWindow::placeAboveMainWindow()
{
    setGeometry(frameForMainWindow());
    if (!hidden_ && mainWindow_ && mainWindow_->isVisible() && !mainWindow_->isMinimized()) {
        show();
        raise();
        // Some window managers stack a new tool window only once it is mapped.
        QTimer::singleShot(100, this, [this] {
            // The tabs may have been hidden during the 100 ms.
            if (isVisible()) {
                raise();
            }
        });
    }
}

void FavoritesTabWindow::hideTabs(bool hide)
{
    // Set first, because placeAboveMainWindow shows nothing while it is true.
    hidden_ = hide;
    if (hide) {
        QWidget::hide();
    } else {
        placeAboveMainWindow();
    }
}

void FavoritesTabWindow::followMainWindow()
{
    if (!mainWindow_ || hidden_ || !mainWindow_->isVisible() || mainWindow_->isMinimized()) {
        QWidget::hide();
        return;
    }
    setGeometry(frameForMainWindow());
    // Shown and raised just on the change from hidden, so a drag, with its many move events, does
    // not restack the window each time.
    if (!isVisible()) {
        show();
        raise();
    }
}

bool FavoritesTabWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainWindow_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            followMainWindow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumora
