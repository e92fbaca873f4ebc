#pragma once

#include "webservices/echonest/ENArtist.h"

#include "map/GraphViewHost.h"
#include "platform/NotificationObserver.h"
#include "shell/AutocompleteViewControllerDelegate.h"
#include "shell/LumoraWindowDelegate.h"
#include "shell/PromoteViewControllerDelegate.h"
#include "shell/favorites/FavoritesViewDelegate.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QLineEdit;
class QWidget;

namespace lumora {

class AboutViewController;
class AlbumView;
class AutocompleteViewController;
class FavoritesTabWindow;
class FavoritesView;
class ENAPIController;
class ENArtistImageStore;
class HelpViewController;
class ArtistView;
class BaseContentView;
class ShareTextSource;
class SharingViewController;
class QueueViewController;
class GraphView;
class LumoraWindow;
class MprisService;
class OVAlbum;
class PreferencesViewController;
class PromoteViewController;
class OVPlayerMacApplication;

// The application's delegate: owns the main window, wires the subsystems together at start-up,
// switches between the four pages (search, map, artist, album) with back and forward, answers
// the window's buttons and menus, and keeps the window alive when the listener closes it.
class LMLumoraMusicOSXAppDelegate : public QObject,
                                    public LumoraWindowDelegate,
                                    public GraphViewHost,
                                    public AutocompleteViewControllerDelegate,
                                    public FavoritesViewDelegate,
                                    public PromoteViewControllerDelegate {
    Q_OBJECT
public:
    explicit LMLumoraMusicOSXAppDelegate(QObject* parent = nullptr);
    ~LMLumoraMusicOSXAppDelegate() override;

    // The application's one delegate, while it exists.
    static LMLumoraMusicOSXAppDelegate* shared();

    // Builds the window and its pages and shows the search page.
    void awakeFromNib();
    // Wires the subsystems together; the window is ready but not yet shown.
    void applicationDidFinishLaunching();

    // Operations other parts of the program call.
    void showArtist(const ENArtistPtr& artist) override;
    void showAlbum(const std::shared_ptr<OVAlbum>& album, const ENArtistPtr& artist);
    void hideTabs(bool hide) override;
    LumoraWindow* window() const { return window_.get(); }
    QWidget* contentView() const;
    GraphView* graphView() const;
    ArtistView* artistView() const;
    AlbumView* albumView() const;
    BaseContentView* searchView() const;
    QLineEdit* searchField() const;
    FavoritesView* favoritesView() const;
    // The borderless window that shows the strip's tab bar over the main window.
    FavoritesTabWindow* favoritesOverlay() const { return favoritesOverlay_.get(); }
    QAbstractButton* twitterButton() const;
    QAbstractButton* facebookButton() const;
    ENAPIController* echoNestAPIController() const { return echoNestAPIController_.get(); }
    ENArtistImageStore* artistImageStore() const { return artistImageStore_.get(); }
    AutocompleteViewController* autocompletePopup() const { return autocompletePopup_.get(); }
    HelpViewController* helpViewController() const { return helpViewController_.get(); }
    SharingViewController* sharingController() const { return sharingController_.get(); }
    // The play-queue popover of the player bar, while one was opened and not closed again.
    QueueViewController* queueController() const { return queueController_.get(); }
    const ENArtistList& suggestedArtists() const { return suggestedArtists_; }

    // GraphViewHost
    QWidget* mainWindow() const override;
    QWidget* pageArea() const override { return contentView(); }
    bool isFavoriteArtist(const ENArtist& artist) const override;
    void toggleFavoriteArtist(const ENArtistPtr& artist) override;
    void playPopularTracks(const ENArtistList& artists, int count, bool queue) override;

    // Actions of the window's controls and menus.
    void onBack();
    void onForward();
    void onSendEmail(QObject* sender);
    void onSendTweet(QObject* sender);
    void onSendFacebook(QObject* sender);
    void onHelp(QObject* sender);
    void onAbout();
    void onPreferences();
    void onQueue();
    void onPlayerPlay();
    void onPlayerBack();
    void onPlayerForward();
    void onVolumeChanged();
    void reopenWindow();
    void showSearchView();

    // Application and window events.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationDidBecomeActive();
    void applicationDidResignActive();
    void applicationDidHide();
    void applicationWillUnhide();
    bool windowShouldClose() override;
    void windowWillClose() override;
    void windowDidResize() override;
    void windowDidMove() override;
    void windowDidMiniaturize() override;
    void windowDidDeminiaturize() override;
    void windowDidHide() override;
    void windowDidShow() override;

    // Enables (and for the window item, checks) a menu item by its tag.
    bool validateMenuItem(QAction* item);
    void validateMenus();

    // A message from a later launch: an artist URL, or a plain reopen.
    void handleInstanceMessage(const QString& message);
    // The artist URL, handled a tenth of a second later.
    void handleURLEvent(const QString& url);
    void parseUrl(const QString& url);
    // The artist name an artist URL carries, or nothing when the URL is to be ignored.
    static std::optional<QString> artistNameFromUrl(const QString& url);

    // The search field: typing asks for suggestions, Return opens an exact match.
    void controlTextDidChange(const QString& text);
    // Answers whether the field's command was handled here. "insertNewline:" always is: it picks
    // the highlighted suggestion, else the exact match. While suggestions show,
    // "cancelOperation:" (Escape) closes them and "moveUp:" / "moveDown:" move the highlight.
    bool doCommandBySelector(const QString& selector);
    void echoNestArtistSuggestRequestFinished(const QVariantMap& result);
    void autocompleteArtistSelected(const ENArtistPtr& artist) override;

    // FavoritesViewDelegate: a tile chosen in the strip.
    void onFavoriteArtistSelected(const ENArtistPtr& artist) override;

    // The pages.
    void showView(QWidget* page);
    void showGraphView();
    void showArtistDetails();
    void showAlbumDetails();
    QWidget* getCurrentView() const;
    // The visible page's share texts: the map, else the content page shown.
    ShareTextSource* currentShareSource() const;
    bool canGoBack();
    bool canGoForward();

    void checkInternet();
    // The cross-promotion callout, 90 s after start-up unless it was seen before.
    void showCrosspromote();
    void onPromotionSelected() override;
    AboutViewController* aboutController() const { return aboutController_.get(); }
    PreferencesViewController* preferencesController() const { return preferencesController_.get(); }
    PromoteViewController* promoteWindow() const { return promoteWindow_.get(); }

    // The player bar follows the player's three notifications.
    void trackPlayerStateChanged();
    void trackPlayerLoadingStarted();
    void trackPlayerLoadingEnded();
    // The desktop's media controls, once start-up has offered them (none without a bus).
    MprisService* mprisService() const { return mpris_.get(); }

    bool graphViewWasAnimating() const { return graphViewWasAnimating_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the artist and album pages show, null while a page has not been made.
    ENArtistPtr artistOnArtistPage() const;
    std::shared_ptr<OVAlbum> albumOnAlbumPage() const;
    // Why the map's render loop is held stopped while its page may be shown; the loop runs
    // again, as it was, once every reason is gone.
    enum MapPause : unsigned {
        MapPausedByMinimising = 1u << 0,
        MapPausedByHiddenWindow = 1u << 1,
        MapPausedByHiddenApplication = 1u << 2,
    };
    void pauseMap(MapPause reason);
    void resumeMap(MapPause reason);
    bool isMapAnimating() const;
    // While the map is paused this only records what it is to do once resumed.
    void setMapAnimating(bool animating);
    void setMapFrameInterval(int interval);
    bool helpIsShown() const;
    bool deferIfHelpShown(void (LMLumoraMusicOSXAppDelegate::*action)(QObject*), QObject* sender);
    void connectControls();
    void watchApplicationState();
    void makeArtistImageStore();
    void makeFavoritesOverlay();

    std::unique_ptr<LumoraWindow> window_;
    std::shared_ptr<ENAPIController> echoNestAPIController_;
    std::unique_ptr<ENArtistImageStore> artistImageStore_;
    std::unique_ptr<AutocompleteViewController> autocompletePopup_;
    std::unique_ptr<HelpViewController> helpViewController_;
    std::unique_ptr<AboutViewController> aboutController_;
    std::unique_ptr<PreferencesViewController> preferencesController_;
    std::unique_ptr<PromoteViewController> promoteWindow_;
    std::unique_ptr<FavoritesTabWindow> favoritesOverlay_;
    // When a favourite was last chosen while the map was shown (invalid: never).
    QElapsedTimer lastFavOpenDate_;
    // The last sharing popover of the share buttons; a new one at every share.
    std::unique_ptr<SharingViewController> sharingController_;
    std::unique_ptr<QueueViewController> queueController_;
    ENArtistList suggestedArtists_;
    NotificationObserver suggestObserver_;
    std::vector<NotificationObserver> playerObservers_;
    std::unique_ptr<OVPlayerMacApplication> mediaKeys_;
    std::unique_ptr<MprisService> mpris_;
    bool graphViewWasAnimating_ = true;
    bool applicationHidden_ = false;
    unsigned mapPauses_ = 0;
};

} // namespace lumora
