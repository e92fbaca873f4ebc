/*
 * Runs a small popup that lists artists and hands the chosen one to a delegate. setArtists stores
 * the list and rebuilds the table from it, so a row number is also an index into artists_, which
 * is how a highlight or a click becomes an artist again. The table's selection holds the
 * highlight, and moving it tells the delegate nothing; a click goes through tableViewSelected,
 * which does. While the popup is open, a filter on the whole application watches mouse presses to
 * decide when to close it.
 */
#include "shell/AutocompleteViewController.h"

#include "shell/AutocompleteViewControllerDelegate.h"
#include "shell/common/ColoredView.h"
#include "shell/common/PlainTextToolTip.h"
#include "shell/common/Popover.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora {

AutocompleteViewController::AutocompleteViewController()
    : view_(std::make_unique<QWidget>())
{
    view_->setObjectName(QStringLiteral("autocompleteView"));
    view_->setFixedSize(260, 330);
    // Background, table, message and spinner share cell 0,0 and lie on top of each other in the
    // order they are made, so the background has to come first.
    auto* layout = new QGridLayout(view_.get());
    layout->setContentsMargins(0, 0, 0, 0);

    backgroundView_ = new ColoredView(view_.get());
    backgroundView_->setBackgroundColor(Qt::white);
    layout->addWidget(backgroundView_, 0, 0);

    tableView_ = new QTableWidget(0, 1, view_.get());
    tableView_->setObjectName(QStringLiteral("autocompleteTable"));
    tableView_->horizontalHeader()->hide();
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->verticalHeader()->hide();
    tableView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView_->verticalHeader()->setDefaultSectionSize(RowHeight);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setShowGrid(false);
    tableView_->setFocusPolicy(Qt::NoFocus);
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tableView_->setStyleSheet(QStringLiteral(
        "QTableWidget { background: transparent; color: #222; font-size: 14px; }"
        "QTableWidget::item { padding-left: 8px; border-bottom: 1px solid #eee; }"
        "QTableWidget::item:hover { background: #e8f0fb; }"
        "QTableWidget::item:selected { background: #3b7bd4; color: white; }"));
    layout->addWidget(tableView_, 0, 0);
    // Unlike a selection signal, clicked is not sent when highlightRow selects a row, so the keys
    // can move through the list without picking an artist.
    connect(tableView_, &QTableWidget::clicked, this, [this] { tableViewSelected(); });

    emptyText_ = new QLabel(tr("No matching artists"), view_.get());
    emptyText_->setObjectName(QStringLiteral("autocompleteEmptyText"));
    emptyText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyText_->setStyleSheet(QStringLiteral("color: #777; font-size: 13px; padding-top: 24px;"));
    emptyText_->hide();
    layout->addWidget(emptyText_, 0, 0);

    progressIndicator_ = new QProgressBar(view_.get());
    progressIndicator_->setObjectName(QStringLiteral("autocompleteSpinner"));
    progressIndicator_->setRange(0, 0);
    progressIndicator_->setTextVisible(false);
    progressIndicator_->setFixedSize(80, 6);
    progressIndicator_->hide();
    layout->addWidget(progressIndicator_, 0, 0, Qt::AlignHCenter | Qt::AlignBottom);
}

AutocompleteViewController::~AutocompleteViewController()
{
    watchPresses(false);
}

void AutocompleteViewController::showFrom(QWidget* sender)
{
    if (popover_ && popover_->isShown()) {
        return;
    }
    popover_ = std::make_unique<Popover>(view_.get(), sender, Popover::EdgeRight, false);
    // Closing is left to eventFilter, which spares presses in the field.
    popover_->setAutohide(false);
    sender_ = sender;
    watchPresses(isShown());
}

void AutocompleteViewController::hide()
{
    watchPresses(false);
    if (popover_) {
        popover_->hide();
    }
}

// Adds or removes the application-wide filter; watchingPresses_ keeps the two paired, so repeating
// a value does nothing. qApp is null once the application object is gone, which a late destructor
// can meet.
void AutocompleteViewController::watchPresses(bool watch)
{
    if (watch == watchingPresses_ || qApp == nullptr) {
        return;
    }
    watchingPresses_ = watch;
    if (watch) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool AutocompleteViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress) {
        return QObject::eventFilter(watched, event);
    }
    // If the popover was closed by another route than hide(), the filter takes itself off at the
    // next press.
    if (!isShown()) {
        watchPresses(false);
        return QObject::eventFilter(watched, event);
    }
    // A press in the popup picks a row, one in the field goes on typing; any other closes.
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool inPopup = widget != nullptr && widget->window() == popover_->popoverWindow();
    const bool inField = widget != nullptr && sender_ != nullptr && (widget == sender_ || sender_->isAncestorOf(widget));
    // A press also passes through objects that are not widgets, such as the native window. These
    // are ignored, or a press on a row would close the popup before the table saw it.
    if (widget != nullptr && !inPopup && !inField) {
        hide();
    }
    return QObject::eventFilter(watched, event);
}

bool AutocompleteViewController::isShown() const
{
    return popover_ && popover_->isShown();
}

void AutocompleteViewController::startLoading()
{
    progressIndicator_->show();
}

void AutocompleteViewController::stopLoading()
{
    progressIndicator_->hide();
}

bool AutocompleteViewController::isLoading() const
{
    // Tests the spinner's own flag; isVisible() would be false whenever the popup is closed.
    return !progressIndicator_->isHidden();
}

int AutocompleteViewController::highlightedRow() const
{
    const QModelIndexList selected = tableView_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void AutocompleteViewController::highlightRow(int row)
{
    // Out of range means no highlight. highlightPreviousRow relies on this: it passes -1 from row
    // 0 and -2 when nothing is highlighted.
    if (row < 0 || row >= numberOfRows()) {
        tableView_->clearSelection();
        return;
    }
    tableView_->selectRow(row);
    // Eleven rows of 30 fit the height of 330, so a row further down has to be scrolled into view.
    tableView_->scrollToItem(tableView_->item(row, 0));
}

void AutocompleteViewController::highlightNextRow()
{
    if (numberOfRows() > 0) {
        // No highlight counts as -1, so the first step gives row 0; with 3 rows, row 2 gives
        // min(3, 2) and stays.
        highlightRow(std::min(highlightedRow() + 1, numberOfRows() - 1));
    }
}

void AutocompleteViewController::highlightPreviousRow()
{
    highlightRow(highlightedRow() - 1);
}

ENArtistPtr AutocompleteViewController::highlightedArtist() const
{
    const int row = highlightedRow();
    return row >= 0 && row < artists_.size() ? artists_.at(row) : nullptr;
}

void AutocompleteViewController::setArtists(const ENArtistList& artists)
{
    if (artists != artists_) {
        artists_ = artists;
    }
    tableView_->scrollToTop();
    // Runs for an equal list too, so each call drops the highlight.
    reloadData();
    emptyText_->setVisible(artists_.isEmpty());
    progressIndicator_->hide();
}

int AutocompleteViewController::numberOfRows() const
{
    return int(artists_.size());
}

QString AutocompleteViewController::objectValueForRow(int row) const
{
    // A null artist still takes a row, with empty text, so that row numbers keep matching
    // artists_.
    if (row < 0 || row >= artists_.size() || !artists_.at(row)) {
        return QString();
    }
    return artists_.at(row)->name();
}

void AutocompleteViewController::reloadData()
{
    const int rows = numberOfRows();
    tableView_->clearSelection();
    tableView_->clearContents();
    tableView_->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        auto* item = new QTableWidgetItem(objectValueForRow(row));
        // The name as it is: a row too narrow for it shows the whole name in its tool tip.
        item->setToolTip(plainTextToolTip(item->text()));
        tableView_->setItem(row, 0, item);
    }
}

void AutocompleteViewController::tableViewSelected()
{
    const QModelIndexList selected = tableView_->selectionModel()->selectedRows();
    const int row = selected.isEmpty() ? -1 : selected.first().row();
    if (delegate_ && row >= 0 && row < artists_.size()) {
        // The delegate may change the rows; take the artist first.
        const ENArtistPtr artist = artists_.at(row);
        // Clearing before the call leaves alone whatever the delegate highlights during it.
        tableView_->clearSelection();
        delegate_->autocompleteArtistSelected(artist);
        return;
    }
    tableView_->clearSelection();
}

} // namespace lumora
