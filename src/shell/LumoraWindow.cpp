/*
 * Builds the main window's widget tree and reports its window events to a delegate. The
 * constructor stacks the top bar, the page area, the player bar and the favourites strip in one
 * column, then adds the menus. Pages lie on top of each other without a layout, so an event filter
 * on their container keeps them all at its size; the artist and album pages come into being only
 * when first asked for. Apart from the favourites tabs, controls are created here but not
 * connected to actions. The same filter also catches the window's first expose, after which
 * postponed set-up runs once.
 */
#include "shell/LumoraWindow.h"

#include "map/GraphView.h"
#include "shell/AlbumView.h"
#include "shell/ArtistView.h"
#include "shell/ElidingLabel.h"
#include "shell/LumoraWindowDelegate.h"
#include "shell/common/BaseContentView.h"
#include "shell/common/ProgressSpinner.h"
#include "shell/common/BlackButton.h"
#include "shell/favorites/FavoritesTabBar.h"
#include "shell/favorites/FavoritesView.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace lumora {

namespace {

// The property under which addItem stores an item's tag and tagOf reads it back; both have to use
// this one key.
const char* const kTagProperty = "lumoraMenuTag";

// The selectors match the object names given in the build functions below. Renaming a widget
// without changing its selector here drops its styling with no error.
const char* const kStyleSheet = R"(
#topBar, #playerBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4a4a4a, stop:1 #2c2c2c);
}
#topBar { border-bottom: 1px solid #1a1a1a; }
#playerBar { border-top: 1px solid #1a1a1a; }
#topBar QToolButton, #playerBar QToolButton {
    color: white; background: transparent; border: 1px solid transparent; border-radius: 4px;
    padding: 3px 8px; font-weight: bold;
}
#topBar QToolButton:hover, #playerBar QToolButton:hover { border-color: #777; background: #555; }
#topBar QToolButton:pressed, #playerBar QToolButton:pressed { background: #222; }
#topBar QToolButton:disabled, #playerBar QToolButton:disabled { color: #777; }
#topBar QLabel, #playerBar QLabel { color: #dddddd; }
#backLabel, #forwardLabel { font-size: 11px; color: #bbbbbb; }
#logoView { color: white; font-size: 15px; font-weight: bold; }
#playerBar #playerSongLabel { color: white; font-weight: bold; }
#searchView {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d6d6d6, stop:1 #a9a9a9);
}
#searchTitle { color: #333333; font-size: 30px; font-weight: bold; }
#searchSubtitle { color: #444444; font-size: 14px; }
#searchField {
    font-size: 18px; padding: 6px 10px; border: 1px solid #888; border-radius: 15px;
    background: white; color: #222;
}
#searchField:focus { border-color: #3b7bd4; }
#artistView, #albumView { background: #1e1e1e; }
#favoritesTabRow { background: #1a1a1a; }
#favoritesGap { background: #000000; }
#favoritesScrollArea, #favoritesScrollArea > QWidget { background: #000000; border: none; }
)";

// The name doubles as the button's handle in the style sheet. The text may be empty, as for the
// player buttons, whose caller then sets an icon. The parent owns the button.
QToolButton* makeButton(const QString& text, const QString& name, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Loads a normal and a double-density picture of the name, and for each adds a second, faint one
// for the disabled state.
QIcon LumoraWindow::playerIcon(const QString& name)
{
    // White on the dark bar; a disabled control shows it faint (Qt's own disabled form of a
    // white picture stays nearly white).
    QIcon icon;
    for (const QString& suffix : {QString(), QStringLiteral("@2x")}) {
        const QPixmap normal(QStringLiteral(":/images/player/%1%2.png").arg(name, suffix));
        // A picture that does not exist loads as null and is left out, so one density is enough.
        // With neither, the icon returned is empty.
        if (normal.isNull()) {
            continue;
        }
        QPixmap faint(normal.size());
        // A new pixmap's content is undefined until filled, and the picture is then blended onto
        // it at 35 percent.
        faint.fill(Qt::transparent);
        QPainter painter(&faint);
        painter.setOpacity(0.35);
        painter.drawPixmap(0, 0, normal);
        // The painter must be finished with the pixmap before the icon takes its copy.
        painter.end();
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(faint, QIcon::Disabled);
    }
    return icon;
}

LumoraWindow::LumoraWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    setMinimumSize(760, 520);
    // Has to come before the favourites strip is built: buildFavoritesStrip reads width() for the
    // strip's first width, here 1024.
    resize(1024, 720);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    // The only part with a stretch, so it takes all the height the others leave. The top bar's 46
    // pixels, the player bar's 52 and the strip's height stay the same when the window grows.
    column->addWidget(buildPageArea(), 1);
    column->addWidget(buildPlayerBar());
    column->addWidget(buildFavoritesStrip());
    setCentralWidget(central);
    buildMenus();
}

LumoraWindow::~LumoraWindow() = default;

QWidget* LumoraWindow::buildTopBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("topBar"));
    // Has Qt paint the style sheet's background and border for this plain container.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(46);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);

    backButton_ = makeButton(QStringLiteral("\u25C0"), QStringLiteral("backButton"), tr("Back"), bar);
    backLabel_ = new QLabel(bar);
    backLabel_->setObjectName(QStringLiteral("backLabel"));
    forwardButton_ = makeButton(QStringLiteral("\u25B6"), QStringLiteral("forwardButton"), tr("Forward"), bar);
    forwardLabel_ = new QLabel(bar);
    forwardLabel_->setObjectName(QStringLiteral("forwardLabel"));
    row->addWidget(backButton_);
    row->addWidget(backLabel_);
    row->addSpacing(10);
    // The forward label precedes its button, mirroring the back pair, so that both labels sit
    // between the two arrows.
    row->addWidget(forwardLabel_);
    row->addWidget(forwardButton_);
    row->addStretch(1);

    helpButton_ = makeButton(QStringLiteral("?"), QStringLiteral("helpButton"), tr("Help"), bar);
    emailButton_ = makeButton(tr("E-mail"), QStringLiteral("emailButton"), tr("Share by e-mail"), bar);
    twitterButton_ = makeButton(tr("Tweet"), QStringLiteral("twitterButton"), tr("Share on Twitter"), bar);
    facebookButton_ = makeButton(tr("Facebook"), QStringLiteral("facebookButton"), tr("Share on Facebook"), bar);
    aboutButton_ = makeButton(QStringLiteral("i"), QStringLiteral("aboutButton"), tr("About Lumora Music"), bar);
    // This list sets the order on screen, where help comes fourth. Keyboard focus follows the
    // order of creation above instead, where help comes first.
    for (QToolButton* button : {emailButton_, twitterButton_, facebookButton_, helpButton_, aboutButton_}) {
        row->addWidget(button);
    }
    return bar;
}

QWidget* LumoraWindow::buildPageArea()
{
    // Deliberately given no layout: a layout passes over hidden widgets, and the hidden pages need
    // their full size too. eventFilter does that work.
    contentView_ = new QWidget(this);
    contentView_->setObjectName(QStringLiteral("contentView"));
    // Every page covers the whole area, hidden or not (a page prepares its content before it
    // is shown); exactly one is visible at a time.
    contentView_->installEventFilter(this);

    searchView_ = new BaseContentView(contentView_);
    searchView_->setObjectName(QStringLiteral("searchView"));
    searchView_->setAttribute(Qt::WA_StyledBackground);
    auto* searchColumn = new QVBoxLayout(searchView_);
    // Stretches of 2 above and 3 below set the block a little over the middle: of 500 spare
    // pixels, 200 go above it and 300 below.
    searchColumn->addStretch(2);
    auto* title = new QLabel(tr("Lumora Music"), searchView_);
    title->setObjectName(QStringLiteral("searchTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = new QLabel(tr("Type an artist you like and discover the music around them."), searchView_);
    subtitle->setObjectName(QStringLiteral("searchSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    searchField_ = new QLineEdit(searchView_);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(tr("Search for an artist"));
    // The clear button comes after the first paint (finishAfterFirstPaint): its icon is looked
    // up in the icon themes, which costs a launch more than any other widget.
    searchField_->setFixedWidth(420);
    searchColumn->addWidget(title);
    searchColumn->addSpacing(6);
    searchColumn->addWidget(subtitle);
    searchColumn->addSpacing(18);
    searchColumn->addWidget(searchField_, 0, Qt::AlignHCenter);
    searchColumn->addStretch(3);

    graphView_ = new GraphView(contentView_);
    // Both pages start hidden, so the window shows an empty page area until someone shows one of
    // them.
    for (QWidget* page : std::initializer_list<QWidget*>{searchView_, graphView_}) {
        addPage(page);
    }
    return contentView_;
}

// Sizes the page at once, because the event filter acts only on later resizes. A page made long
// after start-up would otherwise keep a default size until the window next changed.
void LumoraWindow::addPage(QWidget* page)
{
    page->setGeometry(contentView_->rect());
    // An explicit hide keeps the page hidden when its parent is shown; without it, Qt would show
    // the child along with the parent.
    page->hide();
}

// Takes the member pointer by reference, so the page made is remembered and later calls return the
// same one. The pointer must be null before the first call. The content view owns the page. Since
// asking for a page creates it, code that only wants to know whether it exists must test the
// pointer, as eventFilter does.
template <typename Page>
Page* LumoraWindow::madeOnFirstUse(Page*& page)
{
    if (!page) {
        page = new Page(contentView_);
        page->setAttribute(Qt::WA_StyledBackground);
        addPage(page);
    }
    return page;
}

ArtistView* LumoraWindow::artistView()
{
    return madeOnFirstUse(artistView_);
}

AlbumView* LumoraWindow::albumView()
{
    return madeOnFirstUse(albumView_);
}

// Lays out the transport buttons, the spinner, the two name labels, the queue button and the
// volume slider. The controls get their first state here; following the player is left to others.
QWidget* LumoraWindow::buildPlayerBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("playerBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(52);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(6);

    logoView_ = new QLabel(tr("Lumora Music"), bar);
    logoView_->setObjectName(QStringLiteral("logoView"));
    playerBackButton_ = makeButton(QString(), QStringLiteral("playerBackButton"), tr("Previous"), bar);
    playerBackButton_->setIcon(playerIcon(QStringLiteral("tab_player_back")));
    playerPlayButton_ = makeButton(QString(), QStringLiteral("playerPlayButton"), tr("Play"), bar);
    playerPlayButton_->setIcon(playerIcon(QStringLiteral("tab_player_play")));
    playerForwardButton_ = makeButton(QString(), QStringLiteral("playerForwardButton"), tr("Next"), bar);
    playerForwardButton_->setIcon(playerIcon(QStringLiteral("tab_player_forward")));
    // Nothing plays until a track is queued.
    for (QToolButton* button : {playerBackButton_, playerPlayButton_, playerForwardButton_}) {
        button->setEnabled(false);
        button->setIconSize(QSize(20, 20));
        // These buttons carry a picture and no text, so the tool tip is the name a screen reader
        // gets.
        button->setAccessibleName(button->toolTip());
    }
    playerLoader_ = new ProgressSpinner(bar);
    playerLoader_->setObjectName(QStringLiteral("playerLoader"));
    playerLoader_->setAccessibleName(tr("Loading the song"));
    playerLoader_->setFixedSize(20, 20);
    // A hidden widget takes no room in the row, so the labels move over when the spinner appears.
    playerLoader_->hide();
    auto* labels = new QVBoxLayout;
    labels->setSpacing(0);
    playerSongLabel_ = new ElidingLabel(bar);
    playerSongLabel_->setObjectName(QStringLiteral("playerSongLabel"));
    playerArtistLabel_ = new ElidingLabel(bar);
    playerArtistLabel_->setObjectName(QStringLiteral("playerArtistLabel"));
    // Names from the store, shown as they are.
    playerSongLabel_->setTextFormat(Qt::PlainText);
    playerArtistLabel_->setTextFormat(Qt::PlainText);
    labels->addWidget(playerSongLabel_);
    labels->addWidget(playerArtistLabel_);

    menuView_ = new QWidget(bar);
    menuView_->setObjectName(QStringLiteral("menuView"));
    auto* menuRow = new QHBoxLayout(menuView_);
    menuRow->setContentsMargins(0, 0, 0, 0);
    playerQueueButton_ = makeButton(tr("Queue"), QStringLiteral("playerQueueButton"), tr("Play queue"), menuView_);
    menuRow->addWidget(playerQueueButton_);

    volumeSlider_ = new QSlider(Qt::Horizontal, bar);
    volumeSlider_->setObjectName(QStringLiteral("volumeSlider"));
    // The range comes before the value because a slider clamps its value to the range in force.
    volumeSlider_->setRange(0, 100);
    // No listener is connected yet, so this first value is announced to nobody; code that applies
    // the volume has to read it from the slider.
    volumeSlider_->setValue(80);
    volumeSlider_->setFixedWidth(110);
    volumeSlider_->setToolTip(tr("Volume"));
    volumeSlider_->setAccessibleName(tr("Volume"));

    row->addWidget(logoView_);
    row->addSpacing(16);
    row->addWidget(playerBackButton_);
    row->addWidget(playerPlayButton_);
    row->addWidget(playerForwardButton_);
    row->addWidget(playerLoader_);
    // The labels alone stretch, so they get the spare width and the controls after them stay at
    // the right edge.
    row->addLayout(labels, 1);
    row->addWidget(menuView_);
    row->addWidget(volumeSlider_);
    return bar;
}

// Along the bottom edge: a band for the tab bar (which its own window lays over it), a one-pixel
// gap, then the strip in a container that scrolls sideways.
QWidget* LumoraWindow::buildFavoritesStrip()
{
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("favoritesArea"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tabRow = new QWidget(area);
    tabRow->setObjectName(QStringLiteral("favoritesTabRow"));
    tabRow->setAttribute(Qt::WA_StyledBackground);
    // As high as the tab bar itself, so the bar laid over this band covers it exactly in height.
    tabRow->setFixedHeight(FavoritesTabBar::tabHeight);
    auto* gap = new QWidget(area);
    gap->setObjectName(QStringLiteral("favoritesGap"));
    gap->setAttribute(Qt::WA_StyledBackground);
    gap->setFixedHeight(1);

    auto* scrollArea = new QScrollArea(area);
    scrollArea->setObjectName(QStringLiteral("favoritesScrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view keeps its own width instead of being fitted to the visible part, so it can grow
    // wider than the window and be scrolled. With both bars off, no scroll bar takes height from
    // the strip.
    scrollArea->setWidgetResizable(false);
    scrollArea->setFixedHeight(favoritesStripHeight);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    favoritesView_ = new FavoritesView(QRect(0, 0, width(), favoritesStripHeight));
    // The scroll area becomes the view's owner, which is why the view was created without a
    // parent.
    scrollArea->setWidget(favoritesView_);

    column->addWidget(tabRow);
    column->addWidget(gap);
    column->addWidget(scrollArea);

    favoritesMenuView_ = new FavoritesTabBar(this);
    // The bar is in no layout, so if it were left visible it would appear at the window's top left
    // corner.
    favoritesMenuView_->hide();
    favoritesView_->setTabButtons(
        favoritesMenuView_->favButton(), favoritesMenuView_->trendingButton(), favoritesMenuView_->recommendedButton());
    connect(favoritesMenuView_->favButton(), &QAbstractButton::clicked, favoritesView_, &FavoritesView::onFavorites);
    connect(favoritesMenuView_->trendingButton(), &QAbstractButton::clicked, favoritesView_, &FavoritesView::onTrending);
    connect(favoritesMenuView_->recommendedButton(), &QAbstractButton::clicked, favoritesView_, &FavoritesView::onRecommended);
    // Called last, when the view already has its scroll area, its tab buttons and their
    // connections.
    favoritesView_->awakeFromNib();
    return area;
}

FavoritesTabBar* LumoraWindow::favoritesMenuView() const
{
    return favoritesMenuView_;
}

// Every menu is made through here, so each one announces itself just before it opens. That gives a
// listener the moment to bring its items' enabled state up to date.
QMenu* LumoraWindow::addMenu(const QString& title)
{
    QMenu* menu = menuBar()->addMenu(title);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { emit menuAboutToShow(menu); });
    menus_.append(menu);
    return menu;
}

// Tag 0 means untagged and is not stored; tagOf gives 0 for such an item as well. The caller gets
// the item with nothing connected to it.
QAction* LumoraWindow::addItem(QMenu* menu, const QString& title, int tag, const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(title);
    if (tag != 0) {
        item->setProperty(kTagProperty, tag);
    }
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
    }
    return item;
}

// An item's tag decides when it is available, see validateMenuItem. About, Preferences and Quit
// have none, so they stay usable while the window is hidden. The menu roles let macOS move those
// three into the application menu.
void LumoraWindow::buildMenus()
{
    QMenu* file = addMenu(tr("&File"));
    aboutItem_ = addItem(file, tr("About Lumora Music"));
    aboutItem_->setMenuRole(QAction::AboutRole);
    preferencesItem_ = addItem(file, tr("Preferences..."), 0, QKeySequence::Preferences);
    preferencesItem_->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
    emailItem_ = addItem(file, tr("Share by E-mail..."), WindowActionTag);
    file->addSeparator();
    closeItem_ = addItem(file, tr("Close Window"), CloseItemTag, QKeySequence::Close);
    quitItem_ = addItem(file, tr("Quit Lumora Music"), 0, QKeySequence::Quit);
    quitItem_->setMenuRole(QAction::QuitRole);

    QMenu* edit = addMenu(tr("&Edit"));
    copyMapItem_ = addItem(edit, tr("Copy Map"), MapItemTag, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));

    QMenu* view = addMenu(tr("&View"));
    searchItem_ = addItem(view, tr("Search"), WindowActionTag, QKeySequence::Find);
    backItem_ = addItem(view, tr("Back"), WindowActionTag, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    forwardItem_ = addItem(view, tr("Forward"), WindowActionTag, QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    view->addSeparator();
    zoomInItem_ = addItem(view, tr("Zoom In"), MapItemTag);
    // On many keyboards plus is Shift with the equals key, so Ctrl with equals is accepted too and
    // Shift is not needed.
    zoomInItem_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomOutItem_ = addItem(view, tr("Zoom Out"), MapItemTag, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    zoomResetItem_ = addItem(view, tr("Actual Size"), MapItemTag, QKeySequence(Qt::CTRL | Qt::Key_0));

    QMenu* window = addMenu(tr("&Window"));
    minimizeItem_ = addItem(window, tr("Minimize"), CloseItemTag, QKeySequence(Qt::CTRL | Qt::Key_M));
    window->addSeparator();
    windowItem_ = addItem(window, tr("Lumora Music"), WindowItemTag);
    // Qt flips the tick of a checkable item whenever it is triggered, so validation has to set it
    // from the window's real state each time.
    windowItem_->setCheckable(true);

    QMenu* help = addMenu(tr("&Help"));
    helpItem_ = addItem(help, tr("Lumora Music Help"), WindowActionTag, QKeySequence::HelpContents);
}

// Gives 0 for a null item and for one without the property, since an invalid variant converts to
// 0.
int LumoraWindow::tagOf(const QAction* item)
{
    return item ? item->property(kTagProperty).toInt() : 0;
}

// Close and window actions need a visible window: once it is hidden, Back answers false while Quit
// still answers true. Qt counts a minimised window as visible. Map items get true here, so whether
// the map is showing must be tested by the caller.
bool LumoraWindow::validateMenuItem(const QAction* item) const
{
    const int tag = tagOf(item);
    if (tag == CloseItemTag || tag == WindowActionTag) {
        return isVisible();
    }
    return true;
}

// Serves two watched objects, the native window until its first expose and the content view for
// good. It passes both events on to the base class rather than swallowing them, so they still
// reach their targets.
bool LumoraWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        // Queued: the window paints while this expose is handled.
        windowHandle()->removeEventFilter(this);
        QTimer::singleShot(0, this, &LumoraWindow::finishAfterFirstPaint);
    }
    if (watched == contentView_ && event->type() == QEvent::Resize) {
        for (QWidget* page : std::initializer_list<QWidget*>{searchView_, graphView_, artistView_, albumView_}) {
            // The artist and album pointers are null until those pages are first used.
            if (page) {
                page->setGeometry(contentView_->rect());
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The delegate may refuse; the event is then ignored, the window stays open and windowWillClose is
// not sent. Without a delegate the window simply closes.
void LumoraWindow::closeEvent(QCloseEvent* event)
{
    if (delegate_ && !delegate_->windowShouldClose()) {
        event->ignore();
        return;
    }
    if (delegate_) {
        delegate_->windowWillClose();
    }
    QMainWindow::closeEvent(event);
}

void LumoraWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !delegate_) {
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Maximising and full screen send this event too, so the old and new minimised bits are
    // compared. Going from maximised to normal reports nothing; going from maximised to minimised
    // reports windowDidMiniaturize, whatever other bits are set.
    const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
    const bool isMinimized = windowState() & Qt::WindowMinimized;
    if (isMinimized && !wasMinimized) {
        delegate_->windowDidMiniaturize();
    } else if (wasMinimized && !isMinimized) {
        delegate_->windowDidDeminiaturize();
    }
}

void LumoraWindow::finishAfterFirstPaint()
{
    searchField_->setClearButtonEnabled(true);
}

// Closing hides the window as well, so after an accepted close the delegate hears windowWillClose
// first and windowDidHide second.
void LumoraWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // Spontaneous hides come from the window system (minimising), told by changeEvent.
    if (delegate_ && !event->spontaneous()) {
        delegate_->windowDidHide();
    }
}

void LumoraWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The native window exists by the time of the first show, which is why the filter is installed
    // here and not in the constructor. The flag keeps later shows from installing it again.
    if (!firstPaintAwaited_ && windowHandle()) {
        firstPaintAwaited_ = true;
        windowHandle()->installEventFilter(this);
    }
    if (delegate_ && !event->spontaneous()) {
        delegate_->windowDidShow();
    }
}

void LumoraWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (delegate_) {
        delegate_->windowDidResize();
    }
}

// Like resizeEvent, reports after the base class has done its part. Whatever floats over this
// window in a window of its own, as the favourites tab bar does, does not follow it unaided, and
// these two calls tell the delegate when to place it again.
void LumoraWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (delegate_) {
        delegate_->windowDidMove();
    }
}

} // namespace lumora
