/*
 * Shows the play queue in a popover and keeps it in step with the shared OVPlayer, which holds the
 * queue itself. A player notification runs update(), which renews cover, text, scrubber and rows;
 * between notifications a timer moves the scrubber. Input goes the other way: the scrubber, row
 * clicks and menus call the player or the current track. When the popover hides, stopFollowing()
 * ends the timers and the observer. Only the constructor starts the scrubber timer and the
 * observer, so one controller serves one showing.
 */
#include "shell/QueueViewController.h"

#include "platform/NotificationCenter.h"
#include "player/OVAlbum.h"
#include "player/OVPlayer.h"
#include "sharing/SharingViewController.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/StoreItemActions.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/ClickableTableView.h"
#include "shell/common/ContextMenu.h"
#include "shell/common/DataSourceTableModel.h"
#include "shell/common/Fonts.h"
#include "shell/common/Popover.h"
#include "shell/common/ResourceImages.h"
#include "shell/common/ScrubberSlider.h"
#include "shell/common/TableCellDelegate.h"
#include "shell/common/TextElision.h"
#include "shell/common/TextInputPrompt.h"

#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace lumora {

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 470;
constexpr int kMargin = 12;
constexpr int kCover = 96;

// The selectors match the object names given in buildView() and makeLabel(), so a name has to be
// changed in both places.
const char* const kStyleSheet = R"(
#queueView { background: transparent; }
#queueNowPlaying { color: white; }
#queuePosition, #queueLength { color: #bbbbbb; }
QToolButton#queueMenuButton { background: transparent; border: 1px solid transparent; border-radius: 4px; }
QToolButton#queueMenuButton:hover { border-color: #777777; background: #444444; }
QToolButton#queueMenuButton:pressed { background: #222222; }
QToolButton#queueMenuButton:focus { border-color: #8ab4ef; }
#queueCard { background: #f4f4f4; border-radius: 6px; }
QTableView#queueTable {
    background: transparent; color: black; border: none;
    selection-background-color: #3b7bd4; selection-color: white; outline: 0;
}
QTableView#queueTable::item { padding: 0 6px; }
QScrollBar:vertical { background: #e4e4e4; width: 10px; margin: 0; }
QScrollBar::handle { background: #aaaaaa; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

// Played rows, and every row while nothing is current.
const QColor kPlayedRowColor(0x8c, 0x8c, 0x8c);

// Plain text keeps markup in a song or artist name from being interpreted. The object name is what
// ties the label to its colour in kStyleSheet.
QLabel* makeLabel(const QString& name, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

// buildView() has to come first, because update() and the cover set-up use the widgets it makes.
// The artwork timer only gets its interval here; update() starts it when a cover is still awaited.
QueueViewController::QueueViewController()
{
    buildView();
    update();
    // Timers run on the main loop, also while the slider is dragged or a menu is open.
    scrubberTimer_.setInterval(ScrubberInterval);
    connect(&scrubberTimer_, &QTimer::timeout, this, &QueueViewController::onScrubberTick);
    scrubberTimer_.start();
    artworkTimer_.setInterval(ArtworkWaitInterval);
    coverView_->setEnableInteraction(true);
    coverView_->setDelegate(this);
    playerObserver_ = NotificationCenter::defaultCenter().addObserver(OVPlayer::stateNotificationName(), nullptr,
                                                                      [this](const Notification&) { update(); });
}

// stopFollowing() is called outright and not left to the popover's Hide event: reset() empties
// popover_ before it destroys the popover, so eventFilter() would no longer recognise the window.
// A second call after an earlier close does no harm.
QueueViewController::~QueueViewController()
{
    stopFollowing();
    coverView_->setDelegate(nullptr);
    // The presenter goes first: it hands the view back before the view goes.
    popover_.reset();
}

void QueueViewController::buildView()
{
    view_ = std::make_unique<QWidget>();
    view_->setObjectName(QStringLiteral("queueView"));
    view_->setAccessibleName(tr("Play queue"));
    view_->setStyleSheet(QString::fromLatin1(kStyleSheet));
    view_->resize(kWidth, kHeight);

    coverView_ = new AsyncImageView(view_.get());
    coverView_->setObjectName(QStringLiteral("queueCover"));
    coverView_->setAccessibleName(tr("Cover: show the artist and album"));
    coverView_->setCursor(Qt::PointingHandCursor);
    coverView_->setBorderColor(QColor(0x55, 0x55, 0x55));
    coverView_->setGeometry(kMargin, kMargin, kCover, kCover);

    // The text starts at x 120 and is 272 wide, so it ends at 392, 8 pixels before the menu button
    // at 400.
    const int textX = kMargin + kCover + kMargin;
    queueButton_ = new QToolButton(view_.get());
    queueButton_->setObjectName(QStringLiteral("queueMenuButton"));
    queueButton_->setAccessibleName(tr("Queue options"));
    queueButton_->setToolTip(tr("Queue options"));
    queueButton_->setFocusPolicy(Qt::StrongFocus);
    queueButton_->setCursor(Qt::PointingHandCursor);
    // White on the dark popover; the rows' buttons sit on the light card and are drawn dark.
    const QPixmap action = resourcePixmap(QStringLiteral("action.png"), view_->devicePixelRatioF());
    actionSymbol_ = tintedPixmap(action, QColor(0x33, 0x33, 0x33));
    queueButton_->setIcon(QIcon(action));
    queueButton_->setIconSize(QSize(16, 16));
    queueButton_->setGeometry(kWidth - kMargin - 28, kMargin, 28, 28);
    connect(queueButton_, &QToolButton::clicked, this, &QueueViewController::onQueueAction);

    nowPlayingLabel_ = makeLabel(QStringLiteral("queueNowPlaying"), Fonts::boldSystemFont(13), view_.get());
    nowPlayingLabel_->setWordWrap(true);
    nowPlayingLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    nowPlayingLabel_->setGeometry(textX, kMargin + 2, kWidth - textX - kMargin - 28 - 8, kCover - 4);

    const int scrubberY = kMargin + kCover + 10;
    scrubberPosLabel_ = makeLabel(QStringLiteral("queuePosition"), Fonts::systemFont(11), view_.get());
    scrubberPosLabel_->setGeometry(kMargin, scrubberY, 40, 24);
    scrubberPosLabel_->setAccessibleName(tr("Position"));
    scrubberLengthLabel_ = makeLabel(QStringLiteral("queueLength"), Fonts::systemFont(11), view_.get());
    scrubberLengthLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    scrubberLengthLabel_->setGeometry(kWidth - kMargin - 40, scrubberY, 40, 24);
    scrubberLengthLabel_->setAccessibleName(tr("Length"));
    scrubber_ = new ScrubberSlider(view_.get());
    scrubber_->setObjectName(QStringLiteral("queueScrubber"));
    scrubber_->setAccessibleName(tr("Playback position"));
    scrubber_->setFocusPolicy(Qt::StrongFocus);
    // Milliseconds; the arrow keys step a second, Page Up and Down five.
    scrubber_->setSingleStep(1000);
    scrubber_->setPageStep(5000);
    // The scrubber runs from x 60 to 380. The 40-pixel time labels stand at 12 and 388, which
    // leaves 8 pixels on both sides.
    scrubber_->setGeometry(kMargin + 48, scrubberY, kWidth - 2 * kMargin - 96, 24);
    // valueChanged also fires when the code moves the knob, so each setRange() and setValue() here
    // has to be wrapped in settingScrubber_.
    connect(scrubber_, &QSlider::valueChanged, this, &QueueViewController::onScrubberChanged);

    const int tableY = scrubberY + 24 + 10;
    // The queue sits on a light card: its rows are black, or grey once played.
    auto* card = new QWidget(view_.get());
    card->setObjectName(QStringLiteral("queueCard"));
    // Has the style sheet's background and rounded corners drawn for this plain QWidget.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setGeometry(kMargin, tableY, kWidth - 2 * kMargin, kHeight - tableY - kMargin);
    tableView_ = new ClickableTableView(card);
    tableView_->setObjectName(QStringLiteral("queueTable"));
    tableView_->setAccessibleName(tr("Queue"));
    // The titles have to stand in the order of the column constants that objectValue() switches
    // on. The header that would show them is hidden.
    model_ = new DataSourceTableModel(this, {tr("Song"), tr("Artist"), tr("Time"), QString()}, tableView_);
    tableView_->setModel(model_);
    auto* cells = new TableCellDelegate(tableView_);
    cells->setHoverColor(QColor(0, 0, 0, 14));
    tableView_->setItemDelegate(cells);
    tableView_->horizontalHeader()->hide();
    tableView_->verticalHeader()->setDefaultSectionSize(RowHeight);
    tableView_->verticalHeader()->setMinimumSectionSize(RowHeight);
    QHeaderView* header = tableView_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed is set for the whole header first; in the other order it would overwrite the stretch
    // of the name column. Single sections can be set up only once the model has given the header
    // its columns, so setModel() has to come earlier.
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // The fixed columns take 130 + 48 + 34 = 212 of the table's 408 pixels, so the song name gets
    // at most 196, less when the scroll bar shows.
    header->resizeSection(ArtistColumn, 130);
    header->resizeSection(DurationColumn, 48);
    header->resizeSection(ButtonColumn, 34);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setGeometry(card->rect().adjusted(4, 4, -4, -4));
    // A click on a row's menu button opens the menu without moving the selection, which marks the
    // current song.
    tableView_->setRowSelectionFilter([this](int) { return tableView_->clickedColumn() != ButtonColumn; });
    connect(tableView_, &ClickableTableView::action, this, &QueueViewController::tableViewSelected);

    QWidget::setTabOrder(queueButton_, scrubber_);
    QWidget::setTabOrder(scrubber_, tableView_);
}

// Puts the view in a popover below the sender and watches two windows through eventFilter(): the
// popover's, to learn that it hides, and the sender's, to learn of a full-screen change. Without a
// sender the second watch is left out. The closing update() works out the scroll position again
// now that the view is in the popover.
void QueueViewController::showFrom(QWidget* sender)
{
    popover_ = std::make_unique<Popover>(view_.get(), sender, Popover::EdgeBelow, true);
    if (PopoverWindow* window = popover_->popoverWindow()) {
        window->installEventFilter(this);
    }
    if (sender != nullptr && sender->window() != nullptr) {
        watchedWindow_ = sender->window();
        watchedWindow_->installEventFilter(this);
    }
    tableView_->setFocus(Qt::OtherFocusReason);
    update();
}

bool QueueViewController::isShown() const
{
    return popover_ && popover_->isShown();
}

// Does nothing before the first showFrom(). Otherwise the popover's Hide event leads on to
// stopFollowing().
void QueueViewController::close()
{
    if (popover_) {
        popover_->close();
    }
}

bool QueueViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (popover_ && watched == popover_->popoverWindow() && event->type() == QEvent::Hide) {
        // The popover has closed (an outside click, the queue button, an action): nothing
        // follows the player any more, so the controller can go whenever its owner drops it.
        stopFollowing();
    } else if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Maximising and minimising send this event too, so only a flip of the full-screen bit
        // counts. From maximised to full screen it goes from false to true and closes the popover;
        // from normal to maximised it is false both times. Leaving full screen closes it as well.
        const bool wasFull = change->oldState() & Qt::WindowFullScreen;
        const bool isFull = watchedWindow_->windowState() & Qt::WindowFullScreen;
        if (wasFull != isFull) {
            willGoFullscreen();
        }
    }
    // The base class returns false, so the watched windows still get their events.
    return QObject::eventFilter(watched, event);
}

// Can run more than once: the Hide event calls it and the destructor calls it again, when
// watchedWindow_ is already null.
void QueueViewController::stopFollowing()
{
    scrubberTimer_.stop();
    artworkTimer_.stop();
    playerObserver_.reset();
    if (watchedWindow_) {
        watchedWindow_->removeEventFilter(this);
        watchedWindow_ = nullptr;
    }
}

void QueueViewController::willGoFullscreen()
{
    if (isShown()) {
        close();
    }
}

QString QueueViewController::nowPlayingText(const OVTrack& track)
{
    const QString artist = track.album() ? track.album()->artistName() : QString();
    // The two-argument arg() fills both places in one pass, so a "%2" inside an artist's name
    // stays as it is. A track without an album gives an empty first line.
    return QStringLiteral("%1\r\n%2").arg(artist, track.name());
}

// Brings the whole view in line with the player. It returns early when there is no current track,
// which empties and disables everything but the rows, and when the current track is not in the
// queue, which leaves no row selected.
void QueueViewController::update()
{
    const OVPlayer& player = OVPlayer::sharedPlayer();
    const OVTrackPtr track = player.currentTrack();
    artworkTimer_.stop();
    // Each wait for a cover connects a new callback. Without this disconnect the old ones would
    // pile up and could put an earlier album's cover in the view.
    artworkTimer_.disconnect(this);
    if (!track) {
        nowPlayingLabel_->setText(emptyQueueText());
        nowPlayingLabel_->setToolTip(QString());
        scrubberPosLabel_->setText(QString());
        scrubberLengthLabel_->setText(QString());
        coverView_->setImage(QImage());
        settingScrubber_ = true;
        scrubber_->setRange(0, 0);
        scrubber_->setValue(0);
        settingScrubber_ = false;
        scrubber_->setEnabled(false);
        model_->reloadData();
        return;
    }

    const OVAlbumPtr album = track->album();
    const QString artwork = album ? album->largeArtworkUrl() : QString();
    if (!artwork.isEmpty()) {
        // The same cover, already here or on its way, is not fetched again at every notice.
        if (coverView_->requestedUrl() != artwork || (!coverView_->isLoading() && coverView_->image().isNull())) {
            // Also reached when the same address ended without an image, so a failed load is tried
            // again at the next notice.
            coverView_->loadFromUrl(artwork);
        }
    } else if (album && !album->artwork().isNull()) {
        coverView_->setImage(album->artwork());
    } else {
        // The previous song's cover goes at once, also when the new one has yet to arrive.
        coverView_->setImage(QImage());
        if (album) {
            // With no address to load from, the album is polled until its artwork is there. The
            // callback holds its own copy of the album pointer and stops the timer once it has the
            // image; a later update() cuts it off before that.
            connect(&artworkTimer_, &QTimer::timeout, this, [this, album] {
                if (!album->artwork().isNull()) {
                    artworkTimer_.stop();
                    coverView_->setImage(album->artwork());
                }
            });
            artworkTimer_.start();
        }
    }

    // The text keeps its line break; what does not fit is cut with "…".
    setElidedText(nowPlayingLabel_, nowPlayingText(*track));
    scrubber_->setEnabled(true);
    updateScrubber();

    model_->reloadData();
    // Finds the first match, so a track queued twice is marked at its first place.
    const qsizetype index = player.queue().indexOf(track);
    if (index < 0) {
        tableView_->deselectAll();
        return;
    }
    tableView_->selectRow(int(index));
    const int row = scrollTargetRow(tableView_->viewport()->height(), RowHeight, int(index), int(player.queue().size()));
    if (row >= 0) {
        tableView_->scrollTo(model_->index(row, NameColumn));
    }
}

// Picks the row to scroll to so that songs after the current one show too, or -1 for no scrolling.
// With a viewport of 300, rows of 30 and song 5 of 20 current, it gives 8 + 5 - 1 = 12; if the
// table scrolls down to that row, the current song stands third from the top. With song 15 current
// the sum of 23 is past the end, so it gives 19, the last row.
int QueueViewController::scrollTargetRow(int viewportHeight, int rowHeight, int current, int queueLength)
{
    if (queueLength <= 0 || rowHeight <= 0) {
        return -1;
    }
    // trunc() rounds towards zero: a viewport of 45 with rows of 30 gives -0.5 and so 0. The
    // result is then the row before the current one, or -1 for the first.
    const int rowsAfter = int(std::trunc(double(viewportHeight) / double(rowHeight) - 2.0));
    int target = rowsAfter + current;
    // A negative sum counts as past the end too.
    if (target < 0 || target >= queueLength) {
        target = queueLength;
    }
    return target - 1;
}

void QueueViewController::updateScrubber()
{
    const OVTrackPtr track = OVPlayer::sharedPlayer().currentTrack();
    if (!track) {
        return;
    }
    // A drag in progress is the listener's; the timer does not pull the knob away.
    if (!scrubber_->isSliderDown()) {
        // setRange() pulls the value into the new range and may emit valueChanged. Going from a
        // long song at 250000 to one of 200000 would move the knob to 200000, and without the flag
        // onScrubberChanged() would send the new song to 200 seconds.
        settingScrubber_ = true;
        scrubber_->setRange(0, int(std::lround(track->actualDuration() * 1000.0)));
        scrubber_->setValue(int(std::lround(track->playbackPosition() * 1000.0)));
        settingScrubber_ = false;
    }
    // The labels are renewed during a drag too, since onScrubberChanged() moves the track along
    // with the knob.
    scrubberLengthLabel_->setText(track->actualDurationFormatted());
    scrubberPosLabel_->setText(track->playbackPositionFormatted());
}

void QueueViewController::onScrubberTick()
{
    updateScrubber();
}

void QueueViewController::onScrubberChanged(int value)
{
    if (settingScrubber_) {
        return;
    }
    if (const OVTrackPtr track = OVPlayer::sharedPlayer().currentTrack()) {
        // Dividing by 1000.0 keeps the fraction: 61500 becomes 61.5 seconds. The label is set at
        // once and does not wait for the next tick.
        track->setPlaybackPosition(value / 1000.0);
        scrubberPosLabel_->setText(track->playbackPositionFormatted());
    }
}

// The table keeps no copy of the queue: this count and objectValue() read the player at the time
// of the call, and reloadData() in update() makes the view ask again.
int QueueViewController::numberOfRowsInTableView() const
{
    return int(OVPlayer::sharedPlayer().queue().size());
}

// Takes the column before the row. The row is checked at each call because the queue may have
// shrunk since the table last asked; such a row, or an empty entry, shows as blank.
QVariant QueueViewController::objectValue(int column, int row) const
{
    const OVTrackList& queue = OVPlayer::sharedPlayer().queue();
    if (row < 0 || row >= queue.size() || !queue.at(row)) {
        return QString();
    }
    const OVTrackPtr& track = queue.at(row);
    switch (column) {
    case NameColumn:
        return track->name();
    case ArtistColumn:
        return track->album() ? track->album()->artistName() : QString();
    case DurationColumn:
        return track->durationFormatted();
    case ButtonColumn:
        return actionSymbol_;
    default:
        return QString();
    }
}

QVariant QueueViewController::cellData(int column, int row, int role) const
{
    const OVPlayer& player = OVPlayer::sharedPlayer();
    if (row < 0 || row >= player.queue().size()) {
        return {};
    }
    if (role == Qt::ForegroundRole) {
        // A current track that is not in the queue also gives -1, which greys all rows. With row 2
        // current, rows 0 and 1 are grey and row 2 onwards is black.
        const qsizetype current = player.currentTrack() ? player.queue().indexOf(player.currentTrack()) : -1;
        return current >= 0 && current <= row ? QColor(Qt::black) : kPlayedRowColor;
    }
    if (role == Qt::ToolTipRole && column != ButtonColumn) {
        return plainToolTip(objectValue(column, row).toString());
    }
    if (role == Qt::AccessibleTextRole && column == ButtonColumn) {
        // The button cell holds only a picture, so a screen reader gets this text with the song's
        // name.
        return tr("Options for %1").arg(objectValue(NameColumn, row).toString());
    }
    if (role == Qt::TextAlignmentRole && column == DurationColumn) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

void QueueViewController::tableViewSelected()
{
    const int row = tableView_->clickedRow();
    // The button column is handled first, so opening a row's menu does not change what is playing.
    // onRowAction() checks the row itself.
    if (tableView_->clickedColumn() == ButtonColumn) {
        onRowAction(row);
        return;
    }
    OVPlayer& player = OVPlayer::sharedPlayer();
    if (row >= 0 && row < player.queue().size()) {
        player.moveQueueToPosition(row);
    }
}

// Gives -1 for a null track as well as for one no longer queued. The menu actions call it when
// they are chosen, not when the menu is built.
qsizetype QueueViewController::indexOfQueued(const OVTrackPtr& track)
{
    return track ? OVPlayer::sharedPlayer().queue().indexOf(track) : -1;
}

void QueueViewController::onRowAction(int row)
{
    const OVTrackList& queue = OVPlayer::sharedPlayer().queue();
    if (row < 0 || row >= queue.size() || !queue.at(row)) {
        return;
    }
    // The menu acts on the song it was opened for, wherever it stands in the queue by then,
    // and on nothing once that song has left the queue.
    const OVTrackPtr track = queue.at(row);
    auto* menu = new QMenu(view_.get());
    menu->setObjectName(QStringLiteral("queueRowMenu"));
    menu->addAction(tr("Play"), menu, [track] {
        // If the menu was opened on row 4 and an earlier song has since been removed, this finds 3
        // and still acts on the same song.
        const qsizetype index = indexOfQueued(track);
        if (index >= 0) {
            OVPlayer::sharedPlayer().moveQueueToPosition(index);
        }
    });
    menu->addSeparator();
    menu->addAction(tr("Remove from Queue"), menu, [track] {
        const qsizetype index = indexOfQueued(track);
        if (index >= 0) {
            OVPlayer::sharedPlayer().removeFromQueue(index);
        }
    });
    menu->addSeparator();
    // The sharing callbacks use this controller, while the last one only answers whether the song
    // is still queued.
    StoreItemActions::addMenuItems(
        menu, StoreItem::of(*track), [this](const QString& text) { shareOnTwitter(text); },
        [this](const QString& text) { shareOnFacebook(text); }, [track] { return indexOfQueued(track) >= 0; });
    // A null action position makes the menu open at the mouse pointer.
    popUpContextMenu(openMenu_, menu, tableView_->actionPosition().isNull() ? QCursor::pos() : tableView_->actionPosition());
}

void QueueViewController::onQueueAction()
{
    auto* menu = new QMenu(view_.get());
    menu->setObjectName(QStringLiteral("queueMenu"));
    menu->addAction(tr("Clear Playlist"), this, &QueueViewController::clearPlaylist);
    popUpContextMenu(openMenu_, menu, menuPointFor(queueButton_));
}

// The queue is emptied before the popover closes, as closing ends the tie to the player.
void QueueViewController::clearPlaylist()
{
    OVPlayer::sharedPlayer().clearQueue();
    close();
}

void QueueViewController::onAddQueueToNew()
{
    TextInputPrompt::input(QStringLiteral("Enter the new playlist name:"), QStringLiteral("Lumora Music Playlist"), view_.get());
}

void QueueViewController::onImageClicked(AsyncImageView* /*view*/)
{
    const OVTrackPtr track = OVPlayer::sharedPlayer().currentTrack();
    if (!track) {
        return;
    }
    // After this call only local variables and the shared delegate are used, so the rest does not
    // depend on the controller still being kept. The popover also closes when no artist is found.
    close();
    const OVAlbumPtr album = track->album();
    const ENArtistPtr artist = album ? album->enArtist() : nullptr;
    // The store's top songs belong to no artist of the map.
    if (!artist) {
        return;
    }
    if (LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared()) {
        // The artist is shown before the album, so the album is what the listener ends up on.
        delegate->showArtist(artist);
        delegate->showAlbum(album, artist);
    }
}

void QueueViewController::shareOnTwitter(const QString& text)
{
    // Kept in a member so that it outlasts this call. Both services use the same member, so a new
    // share takes the place of the last one.
    shareViewController_ = StoreItemActions::twitterShare(text);
}

void QueueViewController::shareOnFacebook(const QString& text)
{
    shareViewController_ = StoreItemActions::facebookShare(text);
}

} // namespace lumora
