/*
 * Turns mouse and key input on a table into one action signal. A press notes the clicked cell and
 * remembers it as pressed; the release compares the cell under the pointer with it and emits the
 * action if they match. Keys take a shorter path that notes the cell, selects its row and emits at
 * once. The selection filter is consulted on both paths, but it only governs selection: the action
 * is emitted even for a row it refuses.
 */
#include "shell/common/ClickableTableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

namespace lumora {

ClickableTableView::ClickableTableView(QWidget* parent)
    : NSTableViewTransparent(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, moves arrive only while a button is held and the hovered row would go
    // stale.
    setMouseTracking(true);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
}

void ClickableTableView::deselectAll()
{
    if (selectionModel()) {
        selectionModel()->clearSelection();
    }
}

void ClickableTableView::noteClick(const QModelIndex& index, const QPoint& globalPosition)
{
    clickedRow_ = index.isValid() ? index.row() : -1;
    clickedColumn_ = index.isValid() ? index.column() : -1;
    actionPosition_ = globalPosition;
}

void ClickableTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        NSTableViewTransparent::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // Noted before the base class handles the press, because that asks selectionCommand(), whose
    // filter may read the clicked column.
    noteClick(index, event->globalPosition().toPoint());
    pressedIndex_ = index;
    viewport()->update();
    NSTableViewTransparent::mousePressEvent(event);
}

void ClickableTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click; the click before it acted already.
    ignoreNextRelease_ = true;
    NSTableViewTransparent::mouseDoubleClickEvent(event);
}

void ClickableTableView::mouseReleaseEvent(QMouseEvent* event)
{
    NSTableViewTransparent::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QModelIndex released = indexAt(event->position().toPoint());
    // Taken out and cleared before the signal, so that a slot of action() finds no cell pressed.
    // Being persistent, the index turns invalid if its row was removed meanwhile, and then nothing
    // is emitted.
    const QPersistentModelIndex pressed = pressedIndex_;
    pressedIndex_ = QPersistentModelIndex();
    viewport()->update();
    if (std::exchange(ignoreNextRelease_, false)) {
        return;
    }
    if (pressed.isValid() && released == pressed) {
        emit action();
    }
}

void ClickableTableView::mouseMoveEvent(QMouseEvent* event)
{
    setHoveredRow(rowAt(int(event->position().y())));
    NSTableViewTransparent::mouseMoveEvent(event);
}

bool ClickableTableView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        // No move follows once the pointer is outside, so the row would otherwise stay marked.
        setHoveredRow(-1);
    }
    return NSTableViewTransparent::viewportEvent(event);
}

void ClickableTableView::setHoveredRow(int row)
{
    if (row != hoveredRow_) {
        hoveredRow_ = row;
        viewport()->update();
    }
}

void ClickableTableView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    const QModelIndex current = currentIndex();
    // The keypad modifier is masked out because the keypad's Enter carries it; with Shift or Ctrl
    // held the key goes to the base class.
    if (!activates || !current.isValid() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        NSTableViewTransparent::keyPressEvent(event);
        return;
    }
    const QRect cell = visualRect(current);
    noteClick(current, viewport()->mapToGlobal(cell.bottomLeft()));
    if (!rowSelectionFilter_ || rowSelectionFilter_(current.row())) {
        // The current cell stays where the keys put it (selectRow would move it to the left).
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    event->accept();
    emit action();
}

QItemSelectionModel::SelectionFlags ClickableTableView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // The whole click is filtered: Qt selects on the press, on the release and while dragging.
    const bool mouse = event
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick);
    if (mouse && index.isValid() && rowSelectionFilter_ && !rowSelectionFilter_(index.row())) {
        // NoUpdate leaves the existing selection alone. Arrow keys come with a key event and are
        // not filtered.
        return QItemSelectionModel::NoUpdate;
    }
    return NSTableViewTransparent::selectionCommand(index, event);
}

} // namespace lumora
