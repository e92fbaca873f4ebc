/*
 * Shows one album as a page: a header with cover, texts and buttons above a table of its songs.
 * setAlbum fills the header, empties the table and asks the album for its tracks; the answer comes
 * back to onTracksLoaded or onTracksFailed, which drop it if the page has moved on to another
 * album. The table's model reads its cells from here, and clicks on them go to the shared player.
 * The player's state notifications reload the table, so the play symbols follow the player and not
 * the click. Call setArtist before setAlbum, as the cover may fall back on the artist's picture.
 */
#include "shell/AlbumView.h"

#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/NotificationCenter.h"
#include "player/AppleStore.h"
#include "player/OVPlayer.h"
#include "player/OVTrack.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/StoreItemActions.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/ClickableTableView.h"
#include "shell/common/ContextMenu.h"
#include "shell/common/DataSourceTableModel.h"
#include "shell/common/Fonts.h"
#include "shell/common/ProgressSpinner.h"
#include "shell/common/ResourceImages.h"
#include "shell/common/TableCellDelegate.h"
#include "shell/common/TextElision.h"
#include "shell/common/TextInputPrompt.h"
#include "sharing/SharingViewController.h"
#include "webservices/imagestore/ENArtistImageStore.h"

#include <QColor>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace lumora {

namespace {

constexpr int kMargin = 24;
constexpr int kGap = 24;
constexpr int kLargeCover = 200;
constexpr int kSmallCover = 136;
constexpr int kCompactCover = 96;
// Below these page heights the cover shrinks so that the songs keep the room.
constexpr int kLargeCoverMinimumHeight = 480;
constexpr int kSmallCoverMinimumHeight = 400;
constexpr int kButtonHeight = 30;

// The selectors match the object names given in the constructor and buildPage. Renaming a widget
// there silently drops its rules here.
const char* const kStyleSheet = R"(
#albumView { background: #1e1e1e; }
#albumTitle { color: white; }
#albumArtist { color: #dddddd; }
#albumReleased { color: #bbbbbb; }
#albumCopyright { color: #999999; }
#albumFailure { color: #bbbbbb; }
QToolButton#playAlbumButton, QToolButton#queueAlbumButton, QToolButton#albumMoreButton {
    color: white; background: #2a2a2a; border: 1px solid #555555; border-radius: 6px;
    padding: 4px 12px; font-weight: bold;
}
QToolButton#playAlbumButton { background: #2f5f9f; border-color: #3b7bd4; }
QToolButton#playAlbumButton:hover { background: #3a6fb4; }
QToolButton#queueAlbumButton:hover, QToolButton#albumMoreButton:hover { border-color: #888888; background: #333333; }
QToolButton:pressed { background: #151515; }
QToolButton:focus { border-color: #8ab4ef; }
QToolButton:disabled { color: #777777; border-color: #3a3a3a; background: #242424; }
QTableView#albumSongs {
    background: transparent; color: #e6e6e6; border: none; border-top: 1px solid #333333;
    selection-background-color: #2f5f9f; selection-color: white; outline: 0;
}
QTableView#albumSongs::item { padding: 0 8px; }
QTableView#albumSongs QHeaderView::section {
    background: #1e1e1e; color: #999999; border: none; border-bottom: 1px solid #333333;
    padding: 0 6px; font-size: 11px;
}
QScrollBar:vertical { background: #262626; width: 12px; margin: 0; }
QScrollBar::handle { background: #555555; border-radius: 5px; margin: 2px; }
QScrollBar::handle:hover { background: #777777; }
QScrollBar::handle:vertical { min-height: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

// Plain text is forced because QLabel otherwise guesses the format, and a title holding something
// like <b> would be shown as markup.
QLabel* makeLabel(const QString& name, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// One text serves as both tooltip and accessible name. Strong focus lets a click as well as the
// Tab key focus the button; a QToolButton by itself takes focus from Tab only.
QToolButton* makeButton(const QString& title, const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(title);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

AlbumView::AlbumView(QWidget* parent)
    : BaseContentView(parent)
{
    setObjectName(QStringLiteral("albumView"));
    // A QWidget subclass does not paint a style sheet's background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    buildPage();
    // Registered after buildPage, because the handler reloads the model that buildPage makes.
    playerObserver_ = NotificationCenter::defaultCenter().addObserver(OVPlayer::stateNotificationName(), nullptr,
                                                                      [this](const Notification&) { trackPlayerStateChanged(); });
}

AlbumView::~AlbumView()
{
    // The cover's download reports to nobody once the page is gone.
    coverView_->setDelegate(nullptr);
}

// Builds the widgets once; later albums only change their contents. The failure text and the
// spinner are made after the table, so they stack above it. The final layoutPage needs all of them
// to exist, and the icon on the More button has to be set before it, since the button's width
// comes from its size hint.
void AlbumView::buildPage()
{
    setStyleSheet(QString::fromLatin1(kStyleSheet));

    coverView_ = new AsyncImageView(this);
    coverView_->setObjectName(QStringLiteral("albumCover"));
    coverView_->setAccessibleName(tr("Album cover"));
    coverView_->setBorderColor(QColor(0x33, 0x33, 0x33));

    albumLabel_ = makeLabel(QStringLiteral("albumTitle"), Fonts::boldSystemFont(26), this);
    artistLabel_ = makeLabel(QStringLiteral("albumArtist"), Fonts::systemFont(16), this);
    releasedDateLabel_ = makeLabel(QStringLiteral("albumReleased"), Fonts::systemFont(13), this);
    copyrightLabel_ = makeLabel(QStringLiteral("albumCopyright"), Fonts::systemFont(11), this);

    playAlbumButton_ = makeButton(tr("Play Album"), QStringLiteral("playAlbumButton"), tr("Play album"), this);
    queueAlbumButton_ = makeButton(tr("Queue Album"), QStringLiteral("queueAlbumButton"), tr("Queue album"), this);
    moreButton_ = makeButton(tr("More"), QStringLiteral("albumMoreButton"), tr("Album options"), this);
    moreButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(playAlbumButton_, &QToolButton::clicked, this, &AlbumView::onPlayAlbum);
    connect(queueAlbumButton_, &QToolButton::clicked, this, &AlbumView::onQueueAlbum);
    connect(moreButton_, &QToolButton::clicked, this, &AlbumView::onAlbumOptions);

    tableView_ = new ClickableTableView(this);
    tableView_->setObjectName(QStringLiteral("albumSongs"));
    tableView_->setAccessibleName(tr("Songs"));
    // The headings stand in the order of the column constants that objectValue and cellData switch
    // on. A new column has to be added in all of these places.
    model_ = new DataSourceTableModel(this, {QString(), QStringLiteral("#"), tr("Song"), tr("Time"), QString()}, this);
    tableView_->setModel(model_);
    auto* cells = new TableCellDelegate(tableView_);
    tableView_->setItemDelegate(cells);
    tableView_->verticalHeader()->setDefaultSectionSize(RowHeight);
    tableView_->verticalHeader()->setMinimumSectionSize(RowHeight);
    QHeaderView* header = tableView_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The call without a column sets the mode of all sections, so it has to come before the one
    // that lets the song name stretch. The other four take 36 + 40 + 64 + 40 = 180 points, and the
    // name gets the rest.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->resizeSection(PlayColumn, 36);
    header->resizeSection(NumberColumn, 40);
    header->resizeSection(DurationColumn, 64);
    header->resizeSection(ButtonColumn, 40);
    header->setFixedHeight(24);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A press on a row's button opens its menu and does not select the row.
    tableView_->setRowSelectionFilter([this](int) { return tableView_->clickedColumn() != ButtonColumn; });
    connect(tableView_, &ClickableTableView::action, this, &AlbumView::tableViewSelected);

    failureLabel_ = makeLabel(QStringLiteral("albumFailure"), Fonts::systemFont(13), this);
    failureLabel_->setAlignment(Qt::AlignCenter);
    failureLabel_->setText(failureText());
    failureLabel_->hide();

    progressIndicator_ = new ProgressSpinner(this);
    progressIndicator_->setObjectName(QStringLiteral("albumSpinner"));
    progressIndicator_->setAccessibleName(tr("Loading songs"));
    progressIndicator_->setColor(QColor(0xdd, 0xdd, 0xdd));
    progressIndicator_->hide();

    // The symbols are loaded once, for the pixel ratio the page has now; objectValue hands out
    // these same pixmaps for each row.
    const qreal ratio = devicePixelRatioF();
    playSymbol_ = resourcePixmap(QStringLiteral("play_mini.png"), ratio);
    stopSymbol_ = resourcePixmap(QStringLiteral("stop_mini.png"), ratio);
    actionSymbol_ = resourcePixmap(QStringLiteral("action.png"), ratio);
    moreButton_->setIcon(QIcon(actionSymbol_));

    setTabOrder(playAlbumButton_, queueAlbumButton_);
    setTabOrder(queueAlbumButton_, moreButton_);
    setTabOrder(moreButton_, tableView_);
    moreButton_->hide();
    layoutPage();
}

// Places everything from the page's current size, so it can be called at any time, with or without
// an album. It runs at the end of buildPage, on each resize and whenever setAlbum has changed the
// texts.
void AlbumView::layoutPage()
{
    // Three sizes of header, so that the songs keep room for a few rows in a small window:
    // the compact one puts the copyright beside the release date.
    const int cover = height() >= kLargeCoverMinimumHeight ? kLargeCover : height() >= kSmallCoverMinimumHeight ? kSmallCover : kCompactCover;
    coverView_->setGeometry(kMargin, kMargin, cover, cover);
    // For a page 800 by 600 the cover is 200, so the texts start at 24 + 200 + 24 = 248 and get
    // 800 - 248 - 24 = 528 points. A very narrow page gives 0, not a negative width.
    const int x = kMargin + cover + kGap;
    const int textWidth = std::max(0, width() - x - kMargin);
    const bool large = cover == kLargeCover;
    const bool compact = cover == kCompactCover;
    albumLabel_->setFont(Fonts::boldSystemFont(compact ? 20 : 26));
    int y = kMargin + (large ? 8 : compact ? -4 : 0);
    albumLabel_->setGeometry(x, y, textWidth, compact ? 28 : 36);
    y += large ? 42 : compact ? 28 : 36;
    artistLabel_->setGeometry(x, y, textWidth, 22);
    y += large ? 32 : compact ? 22 : 26;
    if (compact) {
        // Measures the whole text kept in the property, since the label itself may hold a
        // shortened one. isHidden tells whether the label was hidden on purpose; isVisible would
        // also be false while the page is off screen.
        const QString released = releasedDateLabel_->property("fullText").toString();
        const int releasedWidth = released.isEmpty() || releasedDateLabel_->isHidden()
            ? 0
            : std::min(textWidth / 2, QFontMetrics(releasedDateLabel_->font()).horizontalAdvance(released) + 16);
        releasedDateLabel_->setGeometry(x, y, releasedWidth, 18);
        copyrightLabel_->setGeometry(x + releasedWidth, y + 1, std::max(0, textWidth - releasedWidth), 16);
    } else {
        releasedDateLabel_->setGeometry(x, y, textWidth, 18);
        y += 20;
        copyrightLabel_->setGeometry(x, y, textWidth, 16);
    }

    const int buttonsY = kMargin + cover - kButtonHeight;
    int bx = x;
    // Each button is at least 96 wide with 8 between them, so three at the minimum stand at x, x +
    // 104 and x + 208. The More button is placed even while hidden; being last, it leaves no gap.
    for (QToolButton* button : {playAlbumButton_, queueAlbumButton_, moreButton_}) {
        const int w = std::max(96, button->sizeHint().width());
        button->setGeometry(bx, buttonsY, w, kButtonHeight);
        bx += w + 8;
    }

    const int tableTop = kMargin + cover + kGap;
    const QRect table(kMargin, tableTop, std::max(0, width() - 2 * kMargin), std::max(0, height() - tableTop - kMargin / 2));
    tableView_->setGeometry(table);
    // A strip up to 40 points high that starts 32 below the table's top, which clears the 24 point
    // column header. The intersection cuts it where the table is shorter.
    failureLabel_->setGeometry(table.adjusted(0, 32, 0, 0).intersected(QRect(table.x(), table.y() + 32, table.width(), 40)));
    progressIndicator_->setGeometry(table.center().x() - 16, table.y() + 40, 32, 32);

    // Texts follow the new widths.
    if (album_) {
        // Title and artist are read from the album again. The other two carry a prefix added in
        // setAlbum, so their whole text is taken from the property.
        setLabelText(albumLabel_, album_->name());
        setLabelText(artistLabel_, album_->artistName());
        setLabelText(releasedDateLabel_, releasedDateLabel_->property("fullText").toString());
        setLabelText(copyrightLabel_, copyrightLabel_->property("fullText").toString());
    }
}

void AlbumView::resizeEvent(QResizeEvent* event)
{
    BaseContentView::resizeEvent(event);
    layoutPage();
}

// Keeps the whole text beside the shortened one. Without it, a label cut in a narrow window could
// not grow back when the window widens.
void AlbumView::setLabelText(QLabel* label, const QString& text)
{
    label->setProperty("fullText", text);
    setElidedText(label, text);
}

// Only stores the artist: the cover is chosen in setAlbum, so an artist set afterwards does not
// change the one already shown.
void AlbumView::setArtist(ENArtistPtr artist)
{
    artist_ = std::move(artist);
}

// A null album is only stored, and the widgets are left as they are. Answers still under way for
// the album before no longer match and are dropped.
void AlbumView::setAlbum(OVAlbumPtr album)
{
    album_ = std::move(album);
    if (!album_) {
        return;
    }
    showCover();
    moreButton_->setVisible(!album_->releaseYear().isEmpty());
    const QString released = album_->releaseDateString();
    // Only the property is set here, not the label's text. layoutPage first needs the whole text
    // and the label's visibility to share out the compact line, and then shortens the text to the
    // width it found.
    releasedDateLabel_->setProperty("fullText", released.isEmpty() ? QString() : QStringLiteral("Released %1").arg(released));
    releasedDateLabel_->setVisible(!released.isEmpty());
    const QString copyright = album_->copyright();
    copyrightLabel_->setProperty("fullText", copyright.isEmpty() ? QString() : QStringLiteral("Copyright %1").arg(copyright));
    copyrightLabel_->setVisible(!copyright.isEmpty());
    // Lays the header out for these texts and shows them, cut to the room they have.
    layoutPage();

    // Emptied before the request, so that a click while the new songs load cannot play one from
    // the album before. Until the answer comes the table has just its blank rows.
    tracks_.clear();
    failureLabel_->hide();
    reloadTable();
    // Started before the request, so that even an answer given at once would find the spinner
    // running and stop it.
    progressIndicator_->show();
    progressIndicator_->raise();
    progressIndicator_->startAnimation();

    const AppleStorePtr store = AppleStore::currentStore();
    // The handlers hold on to the page only as long as it lives.
    QPointer<AlbumView> page(this);
    // The store code is empty when no store is current. The guarded pointer covers a page that has
    // been deleted; the album passed back covers a page that lives on but shows something else.
    album_->fetchTracks(
        store ? store->code() : QString(),
        [page](const OVTrackList& songs, const OVAlbumPtr& answeredFor) {
            if (page) {
                page->onTracksLoaded(songs, answeredFor);
            }
        },
        [page](const LMError& error, const OVAlbumPtr& answeredFor) {
            if (page) {
                page->onTracksFailed(error, answeredFor);
            }
        });
}

// Tries the artwork address first, then a picture the album already holds, then the artist's.
// Needs a non-null album_, which setAlbum has checked before calling.
void AlbumView::showCover()
{
    const QString artwork = album_->largeArtworkUrl();
    if (!artwork.isEmpty()) {
        coverView_->loadFromUrl(artwork);
        return;
    }
    const QImage picture = album_->artwork();
    if (!picture.isNull()) {
        coverView_->setImage(picture);
        return;
    }
    // The artist's picture in the cover's size, else in the largest size the store keeps.
    QImage fallback;
    LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
    if (ENArtistImageStore* store = delegate ? delegate->artistImageStore() : nullptr; store && artist_) {
        QList<QSizeF> sizes = store->imageSizes();
        // Sorts by area, largest first, and puts the cover's own size in front. With stored sizes
        // 50 by 50, 300 by 200 and 100 by 100 and a 200 cover, the order tried is 200 by 200, 300
        // by 200, 100 by 100, 50 by 50. The first picture that is not null wins.
        std::sort(sizes.begin(), sizes.end(), [](const QSizeF& a, const QSizeF& b) { return a.width() * a.height() > b.width() * b.height(); });
        sizes.prepend(QSizeF(coverView_->size()));
        for (const QSizeF& size : sizes) {
            fallback = store->imageForItem(artist_, size);
            if (!fallback.isNull()) {
                break;
            }
        }
    }
    // Also when there is none: a cover still loading for the album before must not land here.
    coverView_->setImage(fallback);
}

void AlbumView::onTracksLoaded(const OVTrackList& songs, const OVAlbumPtr& album)
{
    // Compares the objects, not their names or identifiers. After a change from album A to B, a
    // late answer for A ends here and B's spinner keeps turning. After a change back to the same A
    // object, either of its answers is accepted.
    if (!album || album != album_) {
        return;
    }
    progressIndicator_->stopAnimation();
    progressIndicator_->hide();
    // A song already queued keeps its one track object, so that the page shows it playing and
    // a click pauses it rather than queueing the same song twice.
    const OVPlayer& player = OVPlayer::sharedPlayer();
    OVTrackList known = player.queue();
    // The current track goes in front, so it is the one found even if the queue lacks it or holds
    // another object with the same identifier.
    if (player.currentTrack()) {
        known.prepend(player.currentTrack());
    }
    OVTrackList kept;
    kept.reserve(songs.size());
    for (const OVTrackPtr& song : songs) {
        OVTrackPtr same;
        const QString id = song ? song->identifier() : QString();
        // A song without an identifier cannot be matched and is kept as it came, or two unrelated
        // songs with empty identifiers would be taken for one.
        if (!id.isEmpty()) {
            for (const OVTrackPtr& queued : known) {
                if (queued && queued->identifier() == id) {
                    same = queued;
                    break;
                }
            }
        }
        // The album's order and length stay the same. If songs 1, 2 and 3 arrive and 2 is already
        // queued, the list holds the new 1, the queued 2 and the new 3.
        kept.append(same ? same : song);
    }
    tracks_ = kept;
    reloadTable();
}

// The error's details are not shown; the label has one fixed text from buildPage. setAlbum has
// already emptied the songs, and its next call with an album hides the label again.
void AlbumView::onTracksFailed(const LMError& /*error*/, const OVAlbumPtr& album)
{
    if (!album || album != album_) {
        return;
    }
    progressIndicator_->stopAnimation();
    progressIndicator_->hide();
    failureLabel_->show();
    failureLabel_->raise();
}

void AlbumView::reloadTable()
{
    model_->reloadData();
}

// Gives null for a row outside the songs, which covers the blank rows at the end and a negative
// row. The callers test the result instead of checking the row themselves.
OVTrackPtr AlbumView::trackAt(int row) const
{
    return row >= 0 && row < tracks_.size() ? tracks_.at(row) : nullptr;
}

// Two blank rows follow the songs: 10 songs give 12 rows, and rows 10 and 11 have no track. An
// empty list still gives 2.
int AlbumView::numberOfRowsInTableView() const
{
    return int(tracks_.size()) + 2;
}

QVariant AlbumView::objectValue(int column, int row) const
{
    const OVTrackPtr track = trackAt(row);
    if (!track) {
        return {};
    }
    switch (column) {
    case PlayColumn: {
        const OVPlayer& player = OVPlayer::sharedPlayer();
        // Compares track objects, which works because onTracksLoaded reuses the ones already in
        // the player. A paused current song shows the play symbol. cellData and tableViewSelected
        // test the same condition, so the symbol, its spoken name and the click agree; change all
        // three together.
        return player.isPlaying() && player.currentTrack() == track ? stopSymbol_ : playSymbol_;
    }
    case NumberColumn:
        // Numbers are left out for an album with no release year, the same test that hides the
        // More button in setAlbum.
        return album_ && !album_->releaseYear().isEmpty() ? QString::number(track->trackNumber()) : QString();
    case NameColumn:
        return track->name();
    case DurationColumn:
        return track->durationFormatted();
    case ButtonColumn:
        return actionSymbol_;
    default:
        return {};
    }
}

// Supplies what objectValue does not: spoken names for the two columns that show only pictures,
// the song name's tooltip, right alignment for the numbers and times, and grey for all columns but
// the name. Blank rows get nothing.
QVariant AlbumView::cellData(int column, int row, int role) const
{
    const OVTrackPtr track = trackAt(row);
    if (!track) {
        return {};
    }
    if (role == Qt::AccessibleTextRole) {
        if (column == PlayColumn) {
            const OVPlayer& player = OVPlayer::sharedPlayer();
            return player.isPlaying() && player.currentTrack() == track ? tr("Pause %1").arg(track->name())
                                                                         : tr("Play %1").arg(track->name());
        }
        if (column == ButtonColumn) {
            return tr("Options for %1").arg(track->name());
        }
    }
    if (role == Qt::ToolTipRole && column == NameColumn) {
        return plainToolTip(track->name());
    }
    if (role == Qt::TextAlignmentRole && (column == NumberColumn || column == DurationColumn)) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole && column != NameColumn) {
        return QColor(0xa0, 0xa0, 0xa0);
    }
    return {};
}

void AlbumView::tableViewSelected()
{
    // What a click does follows from the cell it hit: the row's button opens the menu, any
    // other cell of a song plays or pauses it, an empty row does nothing.
    const int row = tableView_->clickedRow();
    const int column = tableView_->clickedColumn();
    const OVTrackPtr track = trackAt(row);
    // The row is cleared at once, so a click acts like a button press and leaves no highlight. The
    // clicked cell and its track have been read before this.
    tableView_->deselectAll();
    if (!track) {
        return;
    }
    if (column == ButtonColumn) {
        onRowButton(row);
        return;
    }
    OVPlayer& player = OVPlayer::sharedPlayer();
    // A click on the playing song pauses it. A second click finds isPlaying false and goes through
    // queueTrack with the same object. A click on any other song queues that one to play.
    if (player.isPlaying() && player.currentTrack() == track) {
        player.pause();
    } else {
        player.queueTrack(track, false, true);
    }
}

void AlbumView::onRowButton(int row)
{
    const OVTrackPtr track = trackAt(row);
    tableView_->deselectAll();
    if (!track) {
        return;
    }
    // The menu keeps the song it was opened for: a reload while it is open (another album,
    // the same one looked up again) cannot turn its items onto another song.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("albumRowMenu"));
    // The last argument is what tells Play (true) from Add to Queue (false). These two actions
    // capture the song itself and not its row, and their connections end with the menu that serves
    // as their context.
    menu->addAction(tr("Play"), menu, [track] { OVPlayer::sharedPlayer().queueTrack(track, false, true); });
    menu->addAction(tr("Add to Queue"), menu, [track] { OVPlayer::sharedPlayer().queueTrack(track, false, false); });
    menu->addSeparator();
    // The sharing handlers capture the page. The menu is its child, so it cannot outlive the page
    // they call.
    StoreItemActions::addMenuItems(menu, StoreItem::of(*track), [this](const QString& text) { shareOnTwitter(text); },
                                   [this](const QString& text) { shareOnFacebook(text); });
    // The streaming service's friends and playlists: this build knows none.
    if (!OVPlayer::friends().isEmpty()) {
        menu->addSeparator();
        menu->addMenu(tr("Sent To Spotify User"));
    }
    if (!OVPlayer::playlists().isEmpty()) {
        menu->addSeparator();
        QMenu* playlists = menu->addMenu(tr("Add To Spotify Playlist"));
        playlists->addSeparator();
        playlists->addAction(tr("Create New Playlist..."), this, [this] { onAddAllToNew(); });
    }
    // A QPoint counts as null when both coordinates are 0. The pointer's position is used then, so
    // the menu does not open in the screen's corner.
    popUpContextMenu(openMenu_, menu, tableView_->actionPosition().isNull() ? QCursor::pos() : tableView_->actionPosition());
}

// Passes on the list the table shows, including track objects taken over from the player. While
// the songs load, or after a failure, the list is empty and the button does nothing.
void AlbumView::onPlayAlbum()
{
    if (!tracks_.isEmpty()) {
        OVPlayer::sharedPlayer().queueTracks(tracks_, false, true);
    }
}

// Differs from onPlayAlbum only in the last argument, which adds the songs without asking for them
// to be played.
void AlbumView::onQueueAlbum()
{
    if (!tracks_.isEmpty()) {
        OVPlayer::sharedPlayer().queueTracks(tracks_, false, false);
    }
}

void AlbumView::onAlbumOptions()
{
    // The store item is made from the album itself, so a null one has to be turned away first.
    if (!album_) {
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("albumOptionsMenu"));
    StoreItemActions::addMenuItems(menu, StoreItem::of(*album_), [this](const QString& text) { shareOnTwitter(text); },
                                   [this](const QString& text) { shareOnFacebook(text); });
    // Opens at the button and not at the pointer, so the place is also right when the button was
    // pressed from the keyboard.
    popUpContextMenu(openMenu_, menu, menuPointFor(moreButton_));
}

void AlbumView::onAddAllToNew()
{
    TextInputPrompt::input(QStringLiteral("Enter the new playlist name:"), QStringLiteral("Lumora Music Playlist"), this);
}

// Only the cells are read again. The songs stay as they are and nothing is fetched, so frequent
// player notifications cause no requests.
void AlbumView::trackPlayerStateChanged()
{
    reloadTable();
}

// The result is kept in a member, so it is still held after the menu's handler returns. Both
// services share this member: a new share takes the place of the one before.
void AlbumView::shareOnTwitter(const QString& text)
{
    shareViewController_ = StoreItemActions::twitterShare(text);
}

void AlbumView::shareOnFacebook(const QString& text)
{
    shareViewController_ = StoreItemActions::facebookShare(text);
}

// Either pointer may be null, and that part is then skipped. The image is left untouched. Without
// an album the names are empty, but the sentence is still written.
void AlbumView::prepareEmail(QString* subject, QString* body, QImage* /*image*/)
{
    const QString name = album_ ? album_->name() : QString();
    const QString artist = album_ ? album_->artistName() : QString();
    // Both names go into one arg call, which fills the places in a single pass. With two chained
    // calls, an album title containing %2 would have the artist put inside it.
    if (subject) {
        *subject = QStringLiteral("Listening to '%1' by %2 via the Lumora app.").arg(name, artist);
    }
    if (body) {
        *body = QStringLiteral("Listening to '%1' by %2 via Lumora Music.\r\n\r\nCheck it out at").arg(name, artist)
            + QLatin1Char(' ') + BuildSettings::value(settings::ProductWebUrl);
    }
}

// Returns the text alone, with no address after it, unlike the mail and Facebook texts. The image
// is not filled in.
QString AlbumView::prepareTweet(QImage* /*image*/)
{
    const QString name = album_ ? album_->name() : QString();
    const QString artist = album_ ? album_->artistName() : QString();
    return QStringLiteral("Listening to '%1' by %2 via @lumora Music").arg(name, artist);
}

QString AlbumView::prepareFacebook(QImage* /*image*/)
{
    const QString name = album_ ? album_->name() : QString();
    const QString artist = album_ ? album_->artistName() : QString();
    // The address is appended after the places are filled, so a percent sign in it cannot be taken
    // for a placeholder.
    return QStringLiteral("Listening to '%1' by %2 via Lumora Music").arg(name, artist) + QLatin1Char(' ')
        + BuildSettings::value(settings::ProductFacebookUrl);
}

} // namespace lumora
