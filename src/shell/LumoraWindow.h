#pragma once

// The player bar's labels are handed out as what they are, for callers that take them as labels.
#include "shell/ElidingLabel.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QToolButton;

namespace lumora {

class AlbumView;
class ArtistView;
class ProgressSpinner;
class BaseContentView;
class FavoritesTabBar;
class FavoritesView;
class GraphView;
class LumoraWindowDelegate;

// The main window and its controls: the history and share buttons above, the page area with
// the four pages, the player bar below, and the menu bar. Closing asks its delegate first.
class LumoraWindow : public QMainWindow {
    Q_OBJECT
public:
    // Menu items whose enabled state depends on the window and the page shown.
    enum MenuTag {
        WindowItemTag = 150,   // "Lumora Music" in the Window menu: checked while visible
        CloseItemTag = 151,    // needs the window
        MapItemTag = 152,      // needs the window and the map page
        WindowActionTag = 153, // needs the window
    };

    // The favourites strip's height: its tiles are squares of it.
    static constexpr int favoritesStripHeight = 80;

    explicit LumoraWindow(QWidget* parent = nullptr);
    ~LumoraWindow() override;

    void setDelegate(LumoraWindowDelegate* delegate) { delegate_ = delegate; }
    LumoraWindowDelegate* delegate() const { return delegate_; }

    // A picture of the player bar ("tab_player_play", ...), faint when its control is disabled.
    static QIcon playerIcon(const QString& name);

    // Items tagged 151 and 153 only while the window is visible; every other item always.
    bool validateMenuItem(const QAction* item) const;
    static int tagOf(const QAction* item);

    QWidget* contentView() const { return contentView_; }
    BaseContentView* searchView() const { return searchView_; }
    GraphView* graphView() const { return graphView_; }
    // The artist and album pages are made the first time they are asked for: the search page
    // comes up without them. made...() answers null until then.
    ArtistView* artistView();
    AlbumView* albumView();
    ArtistView* madeArtistView() const { return artistView_; }
    AlbumView* madeAlbumView() const { return albumView_; }
    QLineEdit* searchField() const { return searchField_; }
    FavoritesView* favoritesView() const { return favoritesView_; }
    // The strip's tab bar; the delegate shows it in a window of its own.
    FavoritesTabBar* favoritesMenuView() const;

    QToolButton* backButton() const { return backButton_; }
    QToolButton* forwardButton() const { return forwardButton_; }
    QLabel* backLabel() const { return backLabel_; }
    QLabel* forwardLabel() const { return forwardLabel_; }
    QToolButton* helpButton() const { return helpButton_; }
    QToolButton* emailButton() const { return emailButton_; }
    QToolButton* twitterButton() const { return twitterButton_; }
    QToolButton* facebookButton() const { return facebookButton_; }
    QToolButton* aboutButton() const { return aboutButton_; }

    QLabel* logoView() const { return logoView_; }
    QWidget* menuView() const { return menuView_; }
    QToolButton* playerBackButton() const { return playerBackButton_; }
    QToolButton* playerPlayButton() const { return playerPlayButton_; }
    QToolButton* playerForwardButton() const { return playerForwardButton_; }
    QToolButton* playerQueueButton() const { return playerQueueButton_; }
    ElidingLabel* playerArtistLabel() const { return playerArtistLabel_; }
    ElidingLabel* playerSongLabel() const { return playerSongLabel_; }
    ProgressSpinner* playerLoader() const { return playerLoader_; }
    QSlider* volumeSlider() const { return volumeSlider_; }

    // Menu items, each carrying its tag where it has one.
    QAction* aboutItem() const { return aboutItem_; }
    QAction* preferencesItem() const { return preferencesItem_; }
    QAction* quitItem() const { return quitItem_; }
    QAction* closeItem() const { return closeItem_; }
    QAction* emailItem() const { return emailItem_; }
    QAction* copyMapItem() const { return copyMapItem_; }
    QAction* zoomInItem() const { return zoomInItem_; }
    QAction* zoomOutItem() const { return zoomOutItem_; }
    QAction* zoomResetItem() const { return zoomResetItem_; }
    QAction* backItem() const { return backItem_; }
    QAction* forwardItem() const { return forwardItem_; }
    QAction* searchItem() const { return searchItem_; }
    QAction* minimizeItem() const { return minimizeItem_; }
    QAction* windowItem() const { return windowItem_; }
    QAction* helpItem() const { return helpItem_; }
    QList<QMenu*> menus() const { return menus_; }

signals:
    // Before a menu opens, so that its items can be validated.
    void menuAboutToShow(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the search page does not need for its first paint.
    void finishAfterFirstPaint();
    QWidget* buildTopBar();
    QWidget* buildPageArea();
    // Covers the whole page area, hidden until shown.
    void addPage(QWidget* page);
    template <typename Page>
    Page* madeOnFirstUse(Page*& page);
    QWidget* buildPlayerBar();
    QWidget* buildFavoritesStrip();
    void buildMenus();
    QMenu* addMenu(const QString& title);
    QAction* addItem(QMenu* menu, const QString& title, int tag = 0, const QKeySequence& shortcut = {});

    LumoraWindowDelegate* delegate_ = nullptr;
    bool firstPaintAwaited_ = false;

    QWidget* contentView_ = nullptr;
    BaseContentView* searchView_ = nullptr;
    GraphView* graphView_ = nullptr;
    ArtistView* artistView_ = nullptr;
    AlbumView* albumView_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    FavoritesView* favoritesView_ = nullptr;
    QPointer<FavoritesTabBar> favoritesMenuView_;

    QToolButton* backButton_ = nullptr;
    QToolButton* forwardButton_ = nullptr;
    QLabel* backLabel_ = nullptr;
    QLabel* forwardLabel_ = nullptr;
    QToolButton* helpButton_ = nullptr;
    QToolButton* emailButton_ = nullptr;
    QToolButton* twitterButton_ = nullptr;
    QToolButton* facebookButton_ = nullptr;
    QToolButton* aboutButton_ = nullptr;

    QLabel* logoView_ = nullptr;
    QWidget* menuView_ = nullptr;
    QToolButton* playerBackButton_ = nullptr;
    QToolButton* playerPlayButton_ = nullptr;
    QToolButton* playerForwardButton_ = nullptr;
    QToolButton* playerQueueButton_ = nullptr;
    ElidingLabel* playerArtistLabel_ = nullptr;
    ElidingLabel* playerSongLabel_ = nullptr;
    ProgressSpinner* playerLoader_ = nullptr;
    QSlider* volumeSlider_ = nullptr;

    QList<QMenu*> menus_;
    QAction* aboutItem_ = nullptr;
    QAction* preferencesItem_ = nullptr;
    QAction* quitItem_ = nullptr;
    QAction* closeItem_ = nullptr;
    QAction* emailItem_ = nullptr;
    QAction* copyMapItem_ = nullptr;
    QAction* zoomInItem_ = nullptr;
    QAction* zoomOutItem_ = nullptr;
    QAction* zoomResetItem_ = nullptr;
    QAction* backItem_ = nullptr;
    QAction* forwardItem_ = nullptr;
    QAction* searchItem_ = nullptr;
    QAction* minimizeItem_ = nullptr;
    QAction* windowItem_ = nullptr;
    QAction* helpItem_ = nullptr;
};

} // namespace lumora
