#pragma once

#include <QPointer>
#include <QWidget>

namespace lumora {

class FavoritesTabBar;

// The borderless window that carries the strip's tab bar above the main window: at the main
// window's left edge, its bottom one pixel above the strip, which lies along the bottom of the
// main window. It follows the main window as it moves, resizes, hides and shows; hideTabs takes
// it away (a screenshot of the main window leaves it out) and puts it back.
class FavoritesTabWindow : public QWidget {
    Q_OBJECT
public:
    FavoritesTabWindow(QWidget* mainWindow, FavoritesTabBar* tabBar, int stripHeight);
    ~FavoritesTabWindow() override;

    // The frame the rule gives for the main window's current frame.
    QRect frameForMainWindow() const;
    void placeAboveMainWindow();
    void hideTabs(bool hide);
    // Takes the frame the rule gives again; shown while the main window is and the tabs are not
    // hidden.
    void followMainWindow();
    bool tabsHidden() const { return hidden_; }
    FavoritesTabBar* tabBar() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> mainWindow_;
    QPointer<FavoritesTabBar> tabBar_;
    int stripHeight_ = 0;
    bool hidden_ = false;
};

} // namespace lumora
