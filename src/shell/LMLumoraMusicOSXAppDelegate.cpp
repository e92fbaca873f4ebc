/*
 * Runs the main window of a Qt music application: it builds the window, wires its controls, and
 * passes data between the search field, the artist map, the artist and album pages, the favourites
 * strip and the shared player. Start-up makes the window first, then the web service controller,
 * then the image store and the suggestion popup that depend on the window or the controller. Typed
 * text or an opened URL becomes a suggestion request; its reply fills the popup, and a chosen
 * artist becomes the root of the map. Page changes go through showView(), which hides the other
 * pages and recomputes the back and forward buttons. The map's animation is governed by a set of
 * pause reasons, so that minimising, hiding the window and hiding the application can overlap.
 */
#include "shell/LMLumoraMusicOSXAppDelegate.h"

#include "map/GraphView.h"
#include "platform/Alert.h"
#include "platform/AlertPresenter.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/ExtraCertificateAuthority.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/SingleInstance.h"
#include "player/ItunesLinkRequest.h"
#include "player/AppleStore.h"
#include "player/MprisService.h"
#include "player/OVPlayer.h"
#include "sharing/SharingViewController.h"
#include "shell/AboutViewController.h"
#include "player/OVPlayerMacApplication.h"
#include "shell/ElidingLabel.h"
#include "shell/AlbumView.h"
#include "shell/AutocompleteViewController.h"
#include "shell/ArtistView.h"
#include "shell/LumoraWindow.h"
#include "shell/PreferencesViewController.h"
#include "shell/QueueViewController.h"
#include "shell/PromoteViewController.h"
#include "shell/common/BaseContentView.h"
#include "shell/common/ProgressSpinner.h"
#include "shell/common/HelpViewController.h"
#include "shell/common/MailDraft.h"
#include "shell/favorites/Favorite.h"
#include "shell/favorites/FavoritesTabBar.h"
#include "shell/favorites/FavoritesTabWindow.h"
#include "shell/favorites/FavoritesView.h"
#include "webservices/echonest/ENAPIController.h"
#include "webservices/imagestore/ENArtistImageStore.h"
#include "webservices/api/LMResultDictionary.h"
#include "webservices/net/LMNetworkReachability.h"
#include "webservices/usage/KWClient.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QStringDecoder>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace lumora {

namespace {

// The instance that shared() returns, without owning it. The constructor sets it and the
// destructor clears it, so shared() gives null before the first delegate exists.
LMLumoraMusicOSXAppDelegate* sharedDelegate = nullptr;

// Sent with each suggestion request, whether it comes from typing or from a URL, so both paths ask
// for lists of the same length.
constexpr unsigned SuggestionLimit = 30;

// The value of one hexadecimal digit in either case, or -1 for any other character: '7' gives 7,
// 'c' and 'C' give 12. Comparing code units keeps out digits of other scripts, which
// QChar::isDigit() would accept.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// Undoes percent-escapes as UTF-8; nothing when an escape is malformed or the bytes are not
// UTF-8.
std::optional<QString> percentDecoded(const QString& text)
{
    // Bytes are gathered over the whole text and decoded once at the end, because one character
    // may span several escapes: "%C3%A9" is two bytes that only together make "é".
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%') {
            // The whole run up to the next escape: a character outside the basic plane is two
            // code units, which only together make UTF-8.
            qsizetype end = text.indexOf(u'%', i);
            if (end < 0) {
                end = text.size();
            }
            // The run is copied as UTF-8 so that plain characters and escaped bytes can stand side
            // by side in one buffer.
            bytes.append(QStringView(text).mid(i, end - i).toUtf8());
            // One before the escape, as the loop's own ++i then lands on the '%', or on the end of
            // the text.
            i = end - 1;
            continue;
        }
        // Both digits must lie inside the text. In "%4" the size is 2 and i is 0, so 2 >= 2
        // refuses it; in "%41" the size is 3 and the escape is read.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text.at(i + 1));
        const int low = hexValue(text.at(i + 2));
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For "%C3" high is 12 and low is 3, which makes the byte 12 * 16 + 3 = 195. Skipping two
        // more places below leaves the loop's increment to pass the last digit.
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end an error; a decoder with state would hold
    // those bytes back and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() is lazy: the conversion runs when its result becomes a QString. That is why the
    // result has a type of its own here and hasError() is asked only afterwards.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return decoded;
}

} // namespace

LMLumoraMusicOSXAppDelegate::LMLumoraMusicOSXAppDelegate(QObject* parent)
    : QObject(parent)
{
    sharedDelegate = this;
}

// The window and the other members are destroyed only after this body has run. The body therefore
// first takes down what stands on the window or listens to notifications, and then makes the views
// let go of this delegate, the image store and the service controller, so that no view keeps a raw
// pointer to an object destroyed before it.
LMLumoraMusicOSXAppDelegate::~LMLumoraMusicOSXAppDelegate()
{
    // Their windows stand above the main window: they go first.
    queueController_.reset();
    promoteWindow_.reset();
    preferencesController_.reset();
    aboutController_.reset();
    suggestObserver_.reset();
    favoritesOverlay_.reset();
    playerObservers_.clear();
    mpris_.reset();
    // The application object may already be gone when the delegate is destroyed, and qApp is then
    // null. Otherwise the filter is taken off before the object behind it is deleted.
    if (mediaKeys_ && qApp) {
        qApp->removeEventFilter(mediaKeys_.get());
    }
    mediaKeys_.reset();
    if (window_) {
        favoritesView()->setSelectionDelegate(nullptr);
        favoritesView()->setEchoNestAPIController(nullptr);
        favoritesView()->setArtistImageStore(nullptr);
        graphView()->setImageStore(nullptr);
        graphView()->setEchoNestAPIController(nullptr);
        window_->setDelegate(nullptr);
        window_->graphView()->setHost(nullptr);
    }
    // Cleared only while it still points here: if a second delegate was constructed later, that
    // one stays the shared instance.
    if (sharedDelegate == this) {
        sharedDelegate = nullptr;
    }
}

LMLumoraMusicOSXAppDelegate* LMLumoraMusicOSXAppDelegate::shared()
{
    return sharedDelegate;
}

QWidget* LMLumoraMusicOSXAppDelegate::contentView() const { return window_ ? window_->contentView() : nullptr; }
GraphView* LMLumoraMusicOSXAppDelegate::graphView() const { return window_ ? window_->graphView() : nullptr; }
// Gives the artist page, handing it the service controller when this call is the one that makes
// it. Whether the page exists has to be asked before window_->artistView() is called, since
// afterwards it always would. Code that only wants to look at the page uses madeArtistView(),
// which may be null.
ArtistView* LMLumoraMusicOSXAppDelegate::artistView() const
{
    if (!window_) {
        return nullptr;
    }
    const bool made = window_->madeArtistView() != nullptr;
    ArtistView* page = window_->artistView();
    if (!made && echoNestAPIController_) {
        page->setEchoNestAPIController(echoNestAPIController_);
    }
    return page;
}

AlbumView* LMLumoraMusicOSXAppDelegate::albumView() const { return window_ ? window_->albumView() : nullptr; }

namespace {

// Whether a page is made and on screen.
bool isShown(const QWidget* page)
{
    // isHidden() tells whether the page itself was hidden, not whether its window is on screen.
    // The current page thus stays known while the window is closed or minimised, which isVisible()
    // would not allow.
    return page && !page->isHidden();
}

} // namespace

// Null when the page has not been made or shows no artist. It goes through madeArtistView() so
// that the check for the forward button doesn't create a page just to find it empty.
ENArtistPtr LMLumoraMusicOSXAppDelegate::artistOnArtistPage() const
{
    const ArtistView* page = window_ ? window_->madeArtistView() : nullptr;
    return page ? page->artist() : nullptr;
}

std::shared_ptr<OVAlbum> LMLumoraMusicOSXAppDelegate::albumOnAlbumPage() const
{
    const AlbumView* page = window_ ? window_->madeAlbumView() : nullptr;
    return page ? page->album() : nullptr;
}
BaseContentView* LMLumoraMusicOSXAppDelegate::searchView() const { return window_ ? window_->searchView() : nullptr; }
QLineEdit* LMLumoraMusicOSXAppDelegate::searchField() const { return window_ ? window_->searchField() : nullptr; }
FavoritesView* LMLumoraMusicOSXAppDelegate::favoritesView() const { return window_ ? window_->favoritesView() : nullptr; }
QAbstractButton* LMLumoraMusicOSXAppDelegate::twitterButton() const { return window_ ? window_->twitterButton() : nullptr; }
QAbstractButton* LMLumoraMusicOSXAppDelegate::facebookButton() const { return window_ ? window_->facebookButton() : nullptr; }
QWidget* LMLumoraMusicOSXAppDelegate::mainWindow() const { return window_.get(); }

// --- Start-up ---------------------------------------------------------------------------------

void LMLumoraMusicOSXAppDelegate::awakeFromNib()
{
    // applicationDidFinishLaunching() calls this too, so a window made earlier is kept and its
    // controls are not connected twice.
    if (window_) {
        return;
    }
    window_ = std::make_unique<LumoraWindow>();
    // The spinner is white on the dark bar and hidden while it stands still.
    window_->playerLoader()->setColor(Qt::white);
    window_->playerLoader()->stopAnimation();
    // The slider's starting value is pushed to the player by hand, because valueChanged is
    // connected only below and reports nothing but later changes. The slider counts in hundredths:
    // 75 becomes 0.75.
    OVPlayer::sharedPlayer().setVolume(window_->volumeSlider()->value() / 100.0);
    window_->graphView()->setHost(this);
    connectControls();
    showSearchView();
}

// The order matters: the window comes first because nearly everything below uses it, and the
// service controller comes before the image store, which is constructed with it. The player's
// observers are added after the bar has been filled once.
void LMLumoraMusicOSXAppDelegate::applicationDidFinishLaunching()
{
    awakeFromNib();
    // The local services' own authority, when the settings name one, before any connection.
    ExtraCertificateAuthority::install();
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    KWClient::setApplicationKey(BuildSettings::value(settings::UsageApplicationKey));

    window_->setDelegate(this);
    graphViewWasAnimating_ = true;
    showSearchView();

    echoNestAPIController_ = ENAPIController::create(BuildSettings::value(settings::EchonestApiKey));
    graphView()->setEchoNestAPIController(echoNestAPIController_.get());
    makeArtistImageStore();

    if (echoNestAPIController_) {
        suggestObserver_ = NotificationCenter::defaultCenter().addObserver(
            ENAPIController::ArtistSuggestRequestFinished, echoNestAPIController_.get(),
            [this](const Notification& n) { echoNestArtistSuggestRequestFinished(n.userInfo); });
        // A page that already exists gets the controller here; one made later gets it in
        // artistView(). Together the two places cover either order.
        if (ArtistView* page = window_->madeArtistView()) {
            page->setEchoNestAPIController(echoNestAPIController_);
        }
        favoritesView()->setEchoNestAPIController(echoNestAPIController_);
        favoritesView()->setSelectionDelegate(this);
    }

    autocompletePopup_ = std::make_unique<AutocompleteViewController>();
    autocompletePopup_->setDelegate(this);

    window_->setWindowTitle(QStringLiteral("Lumora Music"));
    watchApplicationState();

    // Fills the player bar from the player's present state, since the observers registered below
    // hear only of later changes.
    trackPlayerStateChanged();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    playerObservers_.push_back(center.addObserver(OVPlayer::stateNotificationName(), nullptr, [this](const Notification&) { trackPlayerStateChanged(); }));
    playerObservers_.push_back(center.addObserver(OVPlayer::loadingStartNotificationName(), nullptr, [this](const Notification&) { trackPlayerLoadingStarted(); }));
    playerObservers_.push_back(center.addObserver(OVPlayer::loadingEndNotificationName(), nullptr, [this](const Notification&) { trackPlayerLoadingEnded(); }));
    // The keyboard's media keys while the window has the focus, and the desktop's controls.
    mediaKeys_ = std::make_unique<OVPlayerMacApplication>();
    // Installed on the application, the filter sees the events of every widget in it, so the media
    // keys work whichever widget has the focus.
    qApp->installEventFilter(mediaKeys_.get());
    mpris_ = std::make_unique<MprisService>(OVPlayer::sharedPlayer());
    mpris_->setRaiseHandler([this] { reopenWindow(); });
    mpris_->setQuitHandler([] { QCoreApplication::quit(); });
    // The desktop's volume goes through the slider, whose valueChanged then sets the player, so
    // the two can't drift apart. Rounding matters: 0.29 * 100.0 comes out just under 29, and plain
    // truncation would set 28.
    mpris_->setVolumeHandler([this](double volume) { window_->volumeSlider()->setValue(int(std::lround(volume * 100.0))); });
    // The handlers are set before the service is registered, so the first request from the desktop
    // finds them in place.
    mpris_->registerOnSessionBus();

    // Passing this as the context object ties both timers to the delegate: if it is destroyed
    // before they fire, the calls are dropped. The network check comes after half a second, the
    // promotion after a minute and a half.
    QTimer::singleShot(500, this, &LMLumoraMusicOSXAppDelegate::checkInternet);
    QTimer::singleShot(90000, this, &LMLumoraMusicOSXAppDelegate::showCrosspromote);
    makeFavoritesOverlay();
}

void LMLumoraMusicOSXAppDelegate::makeFavoritesOverlay()
{
    FavoritesView* strip = favoritesView();
    favoritesOverlay_ = std::make_unique<FavoritesTabWindow>(
        window_.get(), window_->favoritesMenuView(), strip ? strip->height() : 0);
    favoritesOverlay_->placeAboveMainWindow();
}

// Needs the window, for the strip's height, and echoNestAPIController_, with which the store is
// constructed. The views get plain pointers while artistImageStore_ keeps the ownership, so the
// destructor has to clear them.
void LMLumoraMusicOSXAppDelegate::makeArtistImageStore()
{
    artistImageStore_ = std::make_unique<ENArtistImageStore>(echoNestAPIController_, QStringLiteral("ArtistImages"));
    // The favourites strip's tiles come first, squares of the strip's height.
    FavoritesView* strip = favoritesView();
    const double stripHeight = strip ? strip->height() : 0.0;
    artistImageStore_->addImageSize(QSizeF(stripHeight, stripHeight));
    // Keeps the 70-point square from being added twice. A strip 70 high gives the sizes 70, 100
    // and 150; a strip 64 high gives 64, 70, 100 and 150.
    if (!(strip && stripHeight == 70.0)) {
        artistImageStore_->addImageSize(QSizeF(70.0, 70.0));
    }
    artistImageStore_->addImageSize(QSizeF(100.0, 100.0));
    artistImageStore_->addImageSize(QSizeF(150.0, 150.0));
    artistImageStore_->setMaxImageAreaInPixels(1048576);
    artistImageStore_->setMaxImageSizeInBytes(1000000);
    artistImageStore_->setDefaultImage(QImage(QStringLiteral(":/images/no_artwork.jpg")));
    if (strip) {
        strip->setArtistImageStore(artistImageStore_.get());
    }
    graphView()->setImageStore(artistImageStore_.get());
}

// Runs once, after window_ is set. Connections with this as their context end with the delegate,
// so their lambdas may use window_ and the members freely.
void LMLumoraMusicOSXAppDelegate::connectControls()
{
    LumoraWindow* w = window_.get();
    connect(w->backButton(), &QToolButton::clicked, this, &LMLumoraMusicOSXAppDelegate::onBack);
    connect(w->forwardButton(), &QToolButton::clicked, this, &LMLumoraMusicOSXAppDelegate::onForward);
    connect(w->backItem(), &QAction::triggered, this, &LMLumoraMusicOSXAppDelegate::onBack);
    connect(w->forwardItem(), &QAction::triggered, this, &LMLumoraMusicOSXAppDelegate::onForward);
    connect(w->searchItem(), &QAction::triggered, this, &LMLumoraMusicOSXAppDelegate::showSearchView);

    // The button and the menu item both pass the button as the sender, because the panel is
    // anchored to a widget and a QAction is not one.
    connect(w->helpButton(), &QToolButton::clicked, this, [this] { onHelp(window_->helpButton()); });
    connect(w->helpItem(), &QAction::triggered, this, [this] { onHelp(window_->helpButton()); });
    connect(w->emailButton(), &QToolButton::clicked, this, [this] { onSendEmail(window_->emailButton()); });
    connect(w->emailItem(), &QAction::triggered, this, [this] { onSendEmail(window_->emailButton()); });
    connect(w->twitterButton(), &QToolButton::clicked, this, [this] { onSendTweet(window_->twitterButton()); });
    connect(w->facebookButton(), &QToolButton::clicked, this, [this] { onSendFacebook(window_->facebookButton()); });
    connect(w->aboutButton(), &QToolButton::clicked, this, &LMLumoraMusicOSXAppDelegate::onAbout);
    connect(w->aboutItem(), &QAction::triggered, this, &LMLumoraMusicOSXAppDelegate::onAbout);
    connect(w->preferencesItem(), &QAction::triggered, this, &LMLumoraMusicOSXAppDelegate::onPreferences);
    connect(w->playerQueueButton(), &QToolButton::clicked, this, &LMLumoraMusicOSXAppDelegate::onQueue);
    connect(w->playerPlayButton(), &QToolButton::clicked, this, &LMLumoraMusicOSXAppDelegate::onPlayerPlay);
    connect(w->playerBackButton(), &QToolButton::clicked, this, &LMLumoraMusicOSXAppDelegate::onPlayerBack);
    connect(w->playerForwardButton(), &QToolButton::clicked, this, &LMLumoraMusicOSXAppDelegate::onPlayerForward);
    connect(w->volumeSlider(), &QSlider::valueChanged, this, &LMLumoraMusicOSXAppDelegate::onVolumeChanged);
    // textEdited reports only what the user types. Text put in by parseUrl() with setText()
    // doesn't come through here, so a URL leads to one request, not two.
    connect(w->searchField(), &QLineEdit::textEdited, this, &LMLumoraMusicOSXAppDelegate::controlTextDidChange);
    connect(w->searchField(), &QLineEdit::returnPressed, this, [this] { doCommandBySelector(QStringLiteral("insertNewline:")); });
    // Escape, Up and Down in the field act on the suggestions while they show.
    w->searchField()->installEventFilter(this);
    // Queued, so that quit() runs from the event loop once the menu has finished handling the
    // click.
    connect(w->quitItem(), &QAction::triggered, qApp, &QApplication::quit, Qt::QueuedConnection);

    connect(w->closeItem(), &QAction::triggered, w, &QWidget::close);
    connect(w->minimizeItem(), &QAction::triggered, w, &QWidget::showMinimized);
    connect(w->windowItem(), &QAction::triggered, this, &LMLumoraMusicOSXAppDelegate::reopenWindow);

    GraphView* map = w->graphView();
    connect(w->copyMapItem(), &QAction::triggered, map, [map] { map->copyToClipboard(); });
    connect(w->zoomInItem(), &QAction::triggered, map, &GraphView::onZoomIn);
    connect(w->zoomOutItem(), &QAction::triggered, map, &GraphView::onZoomOut);
    connect(w->zoomResetItem(), &QAction::triggered, map, &GraphView::onZoomReset);

    // Check marks and enabled states are brought up to date just before a menu opens, which covers
    // changes that did not call validateMenus() themselves.
    connect(w, &LumoraWindow::menuAboutToShow, this, [this](QMenu*) { validateMenus(); });
}

// Turns Qt's single state signal into separate hide, unhide, activate and resign steps.
// applicationHidden_ remembers that the last state was hidden, so going from hidden to active
// first lifts the pause and then sets the frame interval. Any state other than hidden or active
// counts as resigned.
void LMLumoraMusicOSXAppDelegate::watchApplicationState()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) {
        return;
    }
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationHidden) {
            applicationHidden_ = true;
            applicationDidHide();
            return;
        }
        if (applicationHidden_) {
            applicationHidden_ = false;
            applicationWillUnhide();
        }
        if (state == Qt::ApplicationActive) {
            applicationDidBecomeActive();
        } else {
            applicationDidResignActive();
        }
    });
}

// --- Pages ------------------------------------------------------------------------------------

void LMLumoraMusicOSXAppDelegate::showView(QWidget* page)
{
    // The map is stopped on every page change; showGraphView() starts it again after this returns.
    // While a pause is in force, this only records that the map should stay still afterwards.
    setMapAnimating(false);
    // The artist and album pages are taken only if already made, so a page change doesn't build
    // pages nobody has opened. The others are hidden before the new one is shown.
    for (QWidget* each : std::initializer_list<QWidget*>{graphView(), window_->madeArtistView(), window_->madeAlbumView(), searchView()}) {
        if (each) {
            each->hide();
        }
    }
    page->show();
    // Must come after show(): canGoBack() and canGoForward() work out their answers, and set the
    // labels, from the page that is now showing. The map's menu items depend on it too.
    window_->backButton()->setEnabled(canGoBack());
    window_->forwardButton()->setEnabled(canGoForward());
    validateMenus();
}

void LMLumoraMusicOSXAppDelegate::showGraphView()
{
    // The suggestion popup closes when the map opens (other page changes leave it open).
    if (autocompletePopup_) {
        autocompletePopup_->hide();
    }
    showView(graphView());
    // Has to follow showView(), which switches the animation off.
    setMapAnimating(true);
}

void LMLumoraMusicOSXAppDelegate::showSearchView()
{
    showView(searchView());
    searchField()->setFocus(Qt::OtherFocusReason);
}

void LMLumoraMusicOSXAppDelegate::showArtistDetails()
{
    showView(artistView());
}

void LMLumoraMusicOSXAppDelegate::showAlbumDetails()
{
    showView(albumView());
}

// Showing the page first also makes it if needed. Filling it afterwards leaves the forward button
// right, as on the artist page that button depends on the album page's album, not on this artist.
void LMLumoraMusicOSXAppDelegate::showArtist(const ENArtistPtr& artist)
{
    showArtistDetails();
    artistView()->setArtist(artist);
}

void LMLumoraMusicOSXAppDelegate::showAlbum(const std::shared_ptr<OVAlbum>& album, const ENArtistPtr& artist)
{
    showAlbumDetails();
    albumView()->setArtist(artist);
    albumView()->setAlbum(album);
}

// The search page is the fallback, so the result is never decided by the search page's own state.
// Pages not yet made are passed over without being made.
QWidget* LMLumoraMusicOSXAppDelegate::getCurrentView() const
{
    if (!graphView()->isHidden()) {
        return graphView();
    }
    if (isShown(window_->madeArtistView())) {
        return window_->madeArtistView();
    }
    if (isShown(window_->madeAlbumView())) {
        return window_->madeAlbumView();
    }
    return searchView();
}

// Pages stand in the order search, map, artist, album, and forward is possible only when the next
// one already has content. On the map, for example, it needs an artist on the artist page. This is
// more than a question: it also sets the label's text or hides it. The conditions must match those
// in onForward(), or the button would be enabled and do nothing.
bool LMLumoraMusicOSXAppDelegate::canGoForward()
{
    QLabel* label = window_->forwardLabel();
    label->show();
    if (!searchView()->isHidden() && graphView()->artist()) {
        label->setText(QStringLiteral("map"));
        return true;
    }
    if (!graphView()->isHidden() && artistOnArtistPage()) {
        label->setText(QStringLiteral("artist"));
        return true;
    }
    if (isShown(window_->madeArtistView()) && albumOnAlbumPage()) {
        label->setText(QStringLiteral("album"));
        return true;
    }
    label->hide();
    return false;
}

// Sets the back label as a side effect, like canGoForward(). The page behind isn't checked for
// content: any page but search has one before it, so album leads to artist, artist to map and map
// to search. onBack() follows the same steps.
bool LMLumoraMusicOSXAppDelegate::canGoBack()
{
    QLabel* label = window_->backLabel();
    label->show();
    if (!graphView()->isHidden()) {
        label->setText(QStringLiteral("search"));
        return true;
    }
    if (isShown(window_->madeArtistView())) {
        label->setText(QStringLiteral("map"));
        return true;
    }
    if (isShown(window_->madeAlbumView())) {
        label->setText(QStringLiteral("artist"));
        return true;
    }
    label->hide();
    return false;
}

void LMLumoraMusicOSXAppDelegate::onBack()
{
    if (!graphView()->isHidden()) {
        showSearchView();
    } else if (isShown(window_->madeArtistView())) {
        showGraphView();
    } else if (isShown(window_->madeAlbumView())) {
        showArtistDetails();
    }
}

void LMLumoraMusicOSXAppDelegate::onForward()
{
    if (!searchView()->isHidden() && graphView()->artist()) {
        showGraphView();
    } else if (!graphView()->isHidden() && artistOnArtistPage()) {
        showArtistDetails();
    } else if (isShown(window_->madeArtistView()) && albumOnAlbumPage()) {
        showAlbumDetails();
    }
}

// --- Sharing, help, panels -------------------------------------------------------------------

bool LMLumoraMusicOSXAppDelegate::helpIsShown() const
{
    return helpViewController_ && helpViewController_->isShown();
}

// When help is open, closes it and runs the same action again half a second later; true tells the
// caller to return at once. On the second run help is no longer shown, this gives false and the
// action goes through. If help has been opened again meanwhile, the action is put off once more.
bool LMLumoraMusicOSXAppDelegate::deferIfHelpShown(void (LMLumoraMusicOSXAppDelegate::*action)(QObject*), QObject* sender)
{
    if (!helpIsShown()) {
        return false;
    }
    helpViewController_->hide();
    // The sender may be destroyed during the delay; QPointer then turns null and the action gets a
    // null sender instead of a dangling one.
    QPointer<QObject> guardedSender(sender);
    QTimer::singleShot(500, this, [this, action, guardedSender] { (this->*action)(guardedSender.data()); });
    return true;
}

// The map is returned directly because it is a ShareTextSource without being a BaseContentView;
// the other pages are reached through the cast, which gives null for a widget of another class.
// Callers check for null.
ShareTextSource* LMLumoraMusicOSXAppDelegate::currentShareSource() const
{
    QWidget* page = getCurrentView();
    if (page == graphView()) {
        return graphView();
    }
    return qobject_cast<BaseContentView*>(page);
}

void LMLumoraMusicOSXAppDelegate::onSendEmail(QObject* sender)
{
    if (deferIfHelpShown(&LMLumoraMusicOSXAppDelegate::onSendEmail, sender)) {
        return;
    }
    QString subject;
    QString body;
    QImage image;
    if (ShareTextSource* page = currentShareSource()) {
        page->prepareEmail(&subject, &body, &image);
    }
    // Null, not empty, means that the page supplied nothing, as both strings start out null. A
    // subject that is empty but not null still opens a draft.
    if (subject.isNull() || body.isNull()) {
        return;
    }
    MailDraft::open(subject, body);
}

void LMLumoraMusicOSXAppDelegate::onSendTweet(QObject* sender)
{
    if (deferIfHelpShown(&LMLumoraMusicOSXAppDelegate::onSendTweet, sender)) {
        return;
    }
    QImage image;
    ShareTextSource* page = currentShareSource();
    const QString text = page ? page->prepareTweet(&image) : QString();
    // The button toggles: a second press closes the popover it opened.
    if (sharingController_ && sharingController_->isShown()) {
        sharingController_->hide();
        return;
    }
    sharingController_ = SharingViewController::initWithTwitterShare(text, image, qobject_cast<QWidget*>(sender));
}

void LMLumoraMusicOSXAppDelegate::onSendFacebook(QObject* sender)
{
    if (deferIfHelpShown(&LMLumoraMusicOSXAppDelegate::onSendFacebook, sender)) {
        return;
    }
    QImage image;
    ShareTextSource* page = currentShareSource();
    const QString text = page ? page->prepareFacebook(&image) : QString();
    // sharingController_ also holds the popover of onSendTweet(). While either one is open, a
    // press of either button closes it and opens nothing.
    if (sharingController_ && sharingController_->isShown()) {
        sharingController_->hide();
        return;
    }
    sharingController_ = SharingViewController::initWithFacebookShare(text, image, qobject_cast<QWidget*>(sender));
}

void LMLumoraMusicOSXAppDelegate::onHelp(QObject* sender)
{
    // The help button toggles: with the panel open, a press only closes it. Otherwise a new
    // controller is made each time, as the text depends on the page showing at that moment.
    if (helpIsShown()) {
        helpViewController_->hide();
        return;
    }
    // The old panel goes with its controller, never left pointing at a controller that is gone.
    if (helpViewController_) {
        helpViewController_->hide();
        helpViewController_.reset();
    }
    helpViewController_ = std::make_unique<HelpViewController>();
    auto* anchor = qobject_cast<QWidget*>(sender);
    // A null sender, or one that is not a widget, falls back to the help button, so the panel has
    // something to stand at.
    if (!anchor) {
        anchor = window_->helpButton();
    }
    if (!searchView()->isHidden()) {
        helpViewController_->showSearchHelpFromSender(anchor);
    } else if (!graphView()->isHidden()) {
        helpViewController_->showGraphHelpFromSender(anchor);
    } else if (isShown(window_->madeArtistView())) {
        helpViewController_->showArtistHelpFromSender(anchor);
    } else if (isShown(window_->madeAlbumView())) {
        helpViewController_->showAlbumHelpFromSender(anchor);
    }
}

// An About window that still exists is brought to the front; a new controller is made only when
// there is none or its window is gone.
void LMLumoraMusicOSXAppDelegate::onAbout()
{
    if (aboutController_ && aboutController_->window()) {
        QWidget* about = aboutController_->window();
        about->show();
        about->raise();
        about->activateWindow();
        return;
    }
    aboutController_ = std::make_unique<AboutViewController>();
}

void LMLumoraMusicOSXAppDelegate::onPreferences()
{
    // A panel still open comes forward; a closed one gives way to a fresh one.
    if (preferencesController_ && preferencesController_->panel() && preferencesController_->panel()->isVisible()) {
        QWidget* panel = preferencesController_->panel();
        panel->raise();
        panel->activateWindow();
        return;
    }
    // Resetting first destroys the old controller before the new one is constructed. With the
    // assignment alone, both would exist for a moment.
    preferencesController_.reset();
    preferencesController_ = std::make_unique<PreferencesViewController>();
}

void LMLumoraMusicOSXAppDelegate::showCrosspromote()
{
    // promoteWindow_ is not cleared until the destructor, so the promotion opens at most once for
    // each delegate.
    if (promoteWindow_ || !window_) {
        return;
    }
    promoteWindow_ = PromoteViewController::showInWindow(window_.get(), window_->aboutButton(), QStringLiteral("PeoplePromo"), this);
}

void LMLumoraMusicOSXAppDelegate::onPromotionSelected()
{
    ItunesLinkRequest::openDirectly(QUrl(BuildSettings::value(settings::PromotionStoreUrl)));
}

void LMLumoraMusicOSXAppDelegate::onQueue()
{
    // The button toggles; every opening gets a fresh controller.
    if (queueController_ && queueController_->isShown()) {
        queueController_->close();
        queueController_.reset();
        return;
    }
    queueController_.reset();
    if (!window_) {
        return;
    }
    queueController_ = std::make_unique<QueueViewController>();
    queueController_->showFrom(window_->menuView());
}

// --- Player bar ---------------------------------------------------------------------------------

void LMLumoraMusicOSXAppDelegate::trackPlayerStateChanged()
{
    // Reads everything from the player instead of from the notification, so it can run at any
    // time, as it does once at start-up. Without a track the labels are empty, the play button is
    // disabled and the logo is visible.
    if (!window_) {
        return;
    }
    OVPlayer& player = OVPlayer::sharedPlayer();
    const OVTrackPtr& track = player.currentTrack();
    window_->playerSongLabel()->setFullText(track ? track->name() : QString());
    window_->playerArtistLabel()->setFullText(track && track->album() ? track->album()->artistName() : QString());
    QToolButton* play = window_->playerPlayButton();
    play->setEnabled(bool(track));
    const bool playing = player.isPlaying();
    play->setIcon(LumoraWindow::playerIcon(playing ? QStringLiteral("tab_player_pause") : QStringLiteral("tab_player_play")));
    play->setToolTip(playing ? tr("Pause") : tr("Play"));
    play->setAccessibleName(play->toolTip());
    window_->playerBackButton()->setEnabled(player.canSkipBackward());
    window_->playerForwardButton()->setEnabled(player.canSkipForward());
    window_->logoView()->setVisible(!track);
}

void LMLumoraMusicOSXAppDelegate::trackPlayerLoadingStarted()
{
    if (window_) {
        window_->playerLoader()->startAnimation();
    }
}

void LMLumoraMusicOSXAppDelegate::trackPlayerLoadingEnded()
{
    if (window_) {
        window_->playerLoader()->stopAnimation();
    }
}

// Only tells the player what to do. The button's icon and tooltip follow in
// trackPlayerStateChanged(), so they show the player's real state even when playing doesn't start.
void LMLumoraMusicOSXAppDelegate::onPlayerPlay()
{
    OVPlayer& player = OVPlayer::sharedPlayer();
    if (player.isPlaying()) {
        player.pause();
    } else {
        player.play();
    }
}

void LMLumoraMusicOSXAppDelegate::onPlayerBack()
{
    OVPlayer::sharedPlayer().skipBackward();
}

void LMLumoraMusicOSXAppDelegate::onPlayerForward()
{
    OVPlayer::sharedPlayer().skipForward();
}

// Runs for every change of the slider, by hand or through the desktop's controls: a value of 46
// sets the player to 0.46.
void LMLumoraMusicOSXAppDelegate::onVolumeChanged()
{
    OVPlayer::sharedPlayer().setVolume(window_->volumeSlider()->value() / 100.0);
}

// --- Favourites and player, as the map screen's node menu asks ---------------------------------

bool LMLumoraMusicOSXAppDelegate::isFavoriteArtist(const ENArtist& artist) const
{
    return Favorite::findByArtist(artist) != nullptr;
}

void LMLumoraMusicOSXAppDelegate::toggleFavoriteArtist(const ENArtistPtr& artist)
{
    if (!artist) {
        return;
    }
    // Whether to add or remove is decided by the same lookup as in isFavoriteArtist(), so the
    // toggle agrees with what that method reports.
    if (const FavoritePtr favorite = Favorite::findByArtist(*artist)) {
        Favorite::removeFavorite(favorite);
    } else {
        Favorite::addFavoriteByName(artist->name(), artist->identifier(), true);
    }
}

void LMLumoraMusicOSXAppDelegate::playPopularTracks(const ENArtistList& artists, int count, bool queue)
{
    OVPlayer::playPopularTracks(artists, AppleStore::currentStore()->code(), count, queue);
}

void LMLumoraMusicOSXAppDelegate::hideTabs(bool hide)
{
    if (favoritesOverlay_) {
        favoritesOverlay_->hideTabs(hide);
    }
}

// What a chosen favourite does depends on the page showing. From search it opens the map; from the
// map it changes the root, or opens the artist page on a quick repeat; from the artist or album
// page it stays with the details and opens the artist page. Null is ignored.
void LMLumoraMusicOSXAppDelegate::onFavoriteArtistSelected(const ENArtistPtr& artist)
{
    if (!artist) {
        return;
    }
    QWidget* page = getCurrentView();
    if (page == graphView()) {
        showSearchView();
        // Read before setArtist() replaces it, as the repeat test compares the new choice with the
        // root the map had until now.
        const ENArtistPtr root = graphView()->artist();
        // A second choice of the map's own root soon after the first opens its page.
        const bool quickRepeat = root && root->identifier() == artist->identifier() && lastFavOpenDate_.isValid()
            && lastFavOpenDate_.elapsed() < 1000;
        if (quickRepeat) {
            artistView()->setArtist(artist);
            showArtistDetails();
        } else {
            // Emptying the artist page keeps forward from leading to the previous artist. It must
            // happen before showGraphView(), because showView() asks artistOnArtistPage() when it
            // sets the forward button.
            if (ArtistView* shownBefore = window_->madeArtistView()) {
                shownBefore->setArtist(nullptr);
            }
            graphView()->setArtist(artist);
            showGraphView();
        }
        // Restarted on every choice made from the map, and only there. Choosing the root again
        // after 600 ms opens its page; after 1500 ms it merely sets the map again.
        lastFavOpenDate_.start();
    } else if (page == searchView()) {
        if (ArtistView* shownBefore = window_->madeArtistView()) {
            shownBefore->setArtist(nullptr);
        }
        graphView()->setArtist(artist);
        showGraphView();
    } else {
        // The map is given the same artist although it isn't showing, so that going back from the
        // artist page leads to the map that belongs to it.
        graphView()->setArtist(artist);
        artistView()->setArtist(artist);
        showArtistDetails();
    }
}

// --- Window and application events -------------------------------------------------------------

bool LMLumoraMusicOSXAppDelegate::windowShouldClose()
{
    // Closing only hides the window: false refuses the close itself, and reopenWindow() can show
    // the same window again with its page intact. The menus are updated after hide(), since their
    // state depends on the window being visible.
    window_->hide();
    validateMenus();
    return false;
}

void LMLumoraMusicOSXAppDelegate::windowWillClose()
{
    setMapAnimating(false);
    if (helpIsShown()) {
        helpViewController_->hide();
    }
    if (sharingController_ && sharingController_->isShown()) {
        sharingController_->hide();
    }
}

void LMLumoraMusicOSXAppDelegate::windowDidResize()
{
    if (favoritesOverlay_) {
        // The overlay and the promotion don't follow the main window by themselves. Both are
        // checked for null, as resizing can happen before they are made.
        favoritesOverlay_->followMainWindow();
    }
    if (promoteWindow_) {
        promoteWindow_->moveWithWindow(window_.get(), window_->aboutButton());
    }
}

void LMLumoraMusicOSXAppDelegate::windowDidMove()
{
    if (promoteWindow_) {
        promoteWindow_->moveWithWindow(window_.get(), window_->aboutButton());
    }
}

void LMLumoraMusicOSXAppDelegate::windowDidMiniaturize()
{
    pauseMap(MapPausedByMinimising);
}

void LMLumoraMusicOSXAppDelegate::windowDidDeminiaturize()
{
    resumeMap(MapPausedByMinimising);
}

void LMLumoraMusicOSXAppDelegate::windowDidHide()
{
    // A closed window is only hidden; a map nobody sees must not keep a core busy.
    pauseMap(MapPausedByHiddenWindow);
}

void LMLumoraMusicOSXAppDelegate::windowDidShow()
{
    resumeMap(MapPausedByHiddenWindow);
}

// Adds one reason to the set and stops the map. Only the first reason records whether the map was
// running; a later one would find it already stopped and record false. Minimise a running map,
// then hide the application: the saved state stays true. Restoring the window leaves one reason,
// so the map stands still; showing the application clears the last and starts it again.
void LMLumoraMusicOSXAppDelegate::pauseMap(MapPause reason)
{
    if (mapPauses_ == 0) {
        graphViewWasAnimating_ = isMapAnimating();
    }
    mapPauses_ |= reason;
    // Goes to the view directly. setMapAnimating() would, with a reason now set, overwrite the
    // remembered state with false and leave the map still for good.
    graphView()->setAnimating(false);
}

void LMLumoraMusicOSXAppDelegate::resumeMap(MapPause reason)
{
    // A resume without its pause is ignored, for instance when the window is shown for the first
    // time. Without this test, an empty set would set the map to a remembered state that no pause
    // had recorded.
    if (!(mapPauses_ & reason)) {
        return;
    }
    mapPauses_ &= ~unsigned(reason);
    if (mapPauses_ == 0) {
        graphView()->setAnimating(graphViewWasAnimating_);
    }
}

bool LMLumoraMusicOSXAppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/)
{
    reopenWindow();
    return true;
}

void LMLumoraMusicOSXAppDelegate::reopenWindow()
{
    // show() alone would leave a minimised window minimised, so that case needs showNormal().
    // Raising and activating then bring it forward and give it the keyboard.
    if (window_->isMinimized()) {
        window_->showNormal();
    } else {
        window_->show();
    }
    window_->raise();
    window_->activateWindow();
    validateMenus();
}

void LMLumoraMusicOSXAppDelegate::applicationDidBecomeActive()
{
    setMapFrameInterval(1);
}

void LMLumoraMusicOSXAppDelegate::applicationDidResignActive()
{
    setMapFrameInterval(2);
}

void LMLumoraMusicOSXAppDelegate::applicationDidHide()
{
    pauseMap(MapPausedByHiddenApplication);
}

void LMLumoraMusicOSXAppDelegate::applicationWillUnhide()
{
    resumeMap(MapPausedByHiddenApplication);
}

bool LMLumoraMusicOSXAppDelegate::isMapAnimating() const
{
    return graphView()->isAnimating();
}

// While any pause is in force, the wish is only remembered and resumeMap() carries it out. Opening
// the map in a hidden window therefore doesn't start it, and leaving the map during a pause keeps
// it still afterwards.
void LMLumoraMusicOSXAppDelegate::setMapAnimating(bool animating)
{
    if (mapPauses_ != 0) {
        graphViewWasAnimating_ = animating;
        return;
    }
    graphView()->setAnimating(animating);
}

void LMLumoraMusicOSXAppDelegate::setMapFrameInterval(int interval)
{
    graphView()->setFrameInterval(interval);
}

// --- Menus -----------------------------------------------------------------------------------

bool LMLumoraMusicOSXAppDelegate::validateMenuItem(QAction* item)
{
    // The result is the enabled state that validateMenus() sets. The window item is the exception
    // that also gets a check mark and stays enabled, since it is the way to bring a hidden window
    // back. Map items need both a visible window and the map as the current page.
    const bool windowVisible = window_->isVisible();
    switch (LumoraWindow::tagOf(item)) {
    case LumoraWindow::WindowItemTag:
        item->setChecked(windowVisible);
        return true;
    case LumoraWindow::CloseItemTag:
    case LumoraWindow::WindowActionTag:
        return windowVisible;
    case LumoraWindow::MapItemTag:
        return windowVisible && !graphView()->isHidden();
    default:
        return true;
    }
}

void LMLumoraMusicOSXAppDelegate::validateMenus()
{
    if (!window_) {
        return;
    }
    for (QMenu* menu : window_->menus()) {
        for (QAction* item : menu->actions()) {
            if (item->isSeparator()) {
                continue;
            }
            // Close and Minimize act on the window itself, which validates them.
            const bool windowItem = item == window_->closeItem() || item == window_->minimizeItem();
            item->setEnabled(windowItem ? window_->validateMenuItem(item) : validateMenuItem(item));
        }
    }
}

// --- Network check ---------------------------------------------------------------------------

void LMLumoraMusicOSXAppDelegate::checkInternet()
{
    const auto reachability = LMNetworkReachability::reachabilityForInternetConnection();
    // No reachability object counts as no connection, so the alert is shown in that case too.
    if (reachability && reachability->isNetworkReachable()) {
        return;
    }
    AlertPresenter::shared().present(Alert{QStringLiteral("No Internet Connection."),
        QStringLiteral("Please connect to the internet to use this app."), {}, {}});
}

// --- Artist URL ------------------------------------------------------------------------------

void LMLumoraMusicOSXAppDelegate::handleInstanceMessage(const QString& message)
{
    const QString url = SingleInstance::urlFromMessage(message);
    // A message without a URL asks only for the window, as when the application is started a
    // second time.
    if (url.isNull()) {
        applicationShouldHandleReopen(window_->isVisible());
        return;
    }
    // A link opened from elsewhere brings the window to the listener.
    reopenWindow();
    handleURLEvent(url);
}

void LMLumoraMusicOSXAppDelegate::handleURLEvent(const QString& url)
{
    // The lambda holds its own copy of the URL, because the caller's string may be gone when the
    // timer fires. If the delegate is destroyed first, the call is dropped.
    QTimer::singleShot(100, this, [this, url] { parseUrl(url); });
}

// Takes the artist's name out of a URL, or gives nothing when the form is wrong. With the slashes
// removed, "x:artist:Big%20Band" splits into "x", "artist" and "Big%20Band", which decodes to "Big
// Band". The first part isn't checked, and the case of the second doesn't matter.
std::optional<QString> LMLumoraMusicOSXAppDelegate::artistNameFromUrl(const QString& url)
{
    QString text = url;
    text.remove(QStringLiteral("//"));
    const QStringList parts = text.split(u':');
    if (parts.size() < 3) {
        return std::nullopt;
    }
    if (parts.at(1).toLower() != QStringLiteral("artist")) {
        return std::nullopt;
    }
    // Decoding comes after the split, so an escaped colon, "%3A", stays part of the name. A bare
    // colon ends it: "x:artist:A:B" gives "A".
    std::optional<QString> name = percentDecoded(parts.at(2));
    // An empty name would start a search for nothing.
    if (!name || name->isEmpty()) {
        return std::nullopt;
    }
    return name;
}

void LMLumoraMusicOSXAppDelegate::parseUrl(const QString& url)
{
    const std::optional<QString> name = artistNameFromUrl(url);
    if (!name) {
        return;
    }
    if (searchView()->isHidden()) {
        showSearchView();
    }
    // The field must hold the name before the request goes out, as a reply is accepted only when
    // its query equals the field's text.
    searchField()->setText(*name);
    if (autocompletePopup_) {
        autocompletePopup_->showFrom(searchField());
        autocompletePopup_->startLoading();
    }
    // Asked for explicitly, since setText() doesn't trigger controlTextDidChange(). The length
    // test there is not applied, so a URL may ask for a name of a single letter.
    if (echoNestAPIController_) {
        echoNestAPIController_->suggestArtistsFor(makeSharedString(*name), SuggestionLimit);
    }
}

// --- Search and suggestions ------------------------------------------------------------------

void LMLumoraMusicOSXAppDelegate::controlTextDidChange(const QString& text)
{
    // The shortest text that starts a request has two code units: "a" closes the popup, "ab" asks
    // for suggestions.
    if (text.size() < 2) {
        // Nothing to suggest for: whatever the popup shows belongs to another text.
        if (autocompletePopup_) {
            autocompletePopup_->stopLoading();
            autocompletePopup_->hide();
        }
        return;
    }
    // Earlier requests run on; their replies no longer match the field and are dropped.
    if (autocompletePopup_) {
        autocompletePopup_->startLoading();
    }
    if (echoNestAPIController_) {
        echoNestAPIController_->suggestArtistsFor(makeSharedString(text), SuggestionLimit);
    }
}

void LMLumoraMusicOSXAppDelegate::echoNestArtistSuggestRequestFinished(const QVariantMap& result)
{
    const auto query = LMResultDictionary::object<const QString>(result.value(LMResultDictionary::QueryKey));
    QLineEdit* field = searchField();
    // Replies can arrive late or out of order. If "mi" was sent and the field now holds "mil", the
    // reply for "mi" doesn't match and is dropped. The comparison is exact, case included, and a
    // reply without a query never matches.
    const bool forTheField = query && *query == field->text();
    const bool succeeded = result.value(LMResultDictionary::StatusKey).toInt() == 3
        && result.value(LMResultDictionary::SuccessKey).toBool();
    // Tested before the page is looked at, so the popup stops waiting even if the listener has
    // left the search page. A failed reply for an older text is passed over, because the request
    // for the present text is still running.
    if (forTheField && !succeeded) {
        // No answer is coming for this text: the popup stops waiting, though it may stay empty.
        autocompletePopup_->stopLoading();
        return;
    }
    if (searchView()->isHidden() || !succeeded || !forTheField) {
        return;
    }
    // Kept beyond the popup: doCommandBySelector() looks through this list when Return is pressed.
    // It is replaced only by the next accepted reply, so it may be older than the text in the
    // field.
    suggestedArtists_ = result.value(ENAPIController::ArtistsKey).value<ENArtistList>();
    autocompletePopup_->showFrom(field);
    autocompletePopup_->setArtists(suggestedArtists_);
    // The listener goes on typing: the field keeps the keyboard of its window, the insertion
    // point at its end. The window is not activated: a late reply must not take the keyboard
    // from whatever the listener went to meanwhile.
    field->setFocus(Qt::OtherFocusReason);
    field->deselect();
    field->setCursorPosition(int(field->text().size()));
}

// Handles the field's commands under their selector names; true means the command was used up.
// Cancel and the two moves count only while the suggestions show. Otherwise they give false, and
// eventFilter() leaves the key to the field.
bool LMLumoraMusicOSXAppDelegate::doCommandBySelector(const QString& selector)
{
    const bool suggestionsShown = autocompletePopup_ && autocompletePopup_->isShown();
    if (selector == QStringLiteral("cancelOperation:") && suggestionsShown) {
        autocompletePopup_->hide();
        return true;
    }
    if (selector == QStringLiteral("moveDown:") && suggestionsShown) {
        autocompletePopup_->highlightNextRow();
        return true;
    }
    if (selector == QStringLiteral("moveUp:") && suggestionsShown) {
        autocompletePopup_->highlightPreviousRow();
        return true;
    }
    if (selector != QStringLiteral("insertNewline:")) {
        return false;
    }
    // A highlighted row wins over the typed text. With none highlighted, Return goes on to the
    // comparison by name below.
    if (suggestionsShown) {
        if (const ENArtistPtr highlighted = autocompletePopup_->highlightedArtist()) {
            autocompleteArtistSelected(highlighted);
            return true;
        }
    }
    // The whole name has to match, without regard to case: "the band" finds "The Band", but "the
    // ban" finds nothing. The first match is taken, and with no match Return has no effect yet
    // still counts as handled.
    const QString typed = searchField()->text().toLower();
    for (const ENArtistPtr& artist : suggestedArtists_) {
        if (artist && artist->name().toLower() == typed) {
            graphView()->setArtist(artist);
            showGraphView();
            break;
        }
    }
    return true;
}

bool LMLumoraMusicOSXAppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && window_ && watched == searchField()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Some keyboards and platforms mark arrow keys with KeypadModifier, so it is let through.
        // Combinations such as Shift+Down are left to the field for its own editing.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            const QString selector = key->key() == Qt::Key_Escape ? QStringLiteral("cancelOperation:")
                : key->key() == Qt::Key_Down                      ? QStringLiteral("moveDown:")
                : key->key() == Qt::Key_Up                        ? QStringLiteral("moveUp:")
                                                                  : QString();
            // Other keys leave the selector null and go on to the field. Returning true stops the
            // event, so an arrow that moved the highlight doesn't also move the insertion point.
            if (!selector.isNull() && doCommandBySelector(selector)) {
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Reached from Return on a highlighted row as well as through the popup's delegate, so both ways
// of choosing end alike: the artist becomes the map's root, and showGraphView() closes the popup.
void LMLumoraMusicOSXAppDelegate::autocompleteArtistSelected(const ENArtistPtr& artist)
{
    if (!artist) {
        return;
    }
    graphView()->setArtist(artist);
    showGraphView();
}

} // namespace lumora
