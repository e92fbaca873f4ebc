#pragma once

#include "shell/common/NSTableViewTransparent.h"

#include <QPersistentModelIndex>
#include <QPoint>

#include <functional>

namespace lumora {

// A table of rows that act when clicked. It reports a click released on the cell it pressed as
// its action, with the cell's row and column kept as the clicked row and column until the next
// one; Return, Enter and Space on the current cell act the same way, so that every row and its
// button can be reached by keyboard. A double click acts once, not twice. A selection filter
// may keep a press from selecting its row (a row's button column). It follows the pointer, so
// that the row under it and a pressed cell can be drawn as such.
class ClickableTableView : public NSTableViewTransparent {
    Q_OBJECT
public:
    explicit ClickableTableView(QWidget* parent = nullptr);

    // The cell of the last click or key; -1 when it hit no cell.
    int clickedRow() const { return clickedRow_; }
    int clickedColumn() const { return clickedColumn_; }
    // Where on the screen the last action came from: the pointer for a click, the cell's
    // lower-left corner for a key (a menu opened for it appears there).
    QPoint actionPosition() const { return actionPosition_; }

    // Asked when a press would select its row, after the clicked cell was noted; without a
    // filter every row may be selected.
    void setRowSelectionFilter(std::function<bool(int row)> filter) { rowSelectionFilter_ = std::move(filter); }

    // The row under the pointer, -1 when none; the cell being pressed, invalid when none.
    int hoveredRow() const { return hoveredRow_; }
    QModelIndex pressedIndex() const { return pressedIndex_; }

    void deselectAll();

signals:
    void action();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    void setHoveredRow(int row);
    void noteClick(const QModelIndex& index, const QPoint& globalPosition);

    std::function<bool(int row)> rowSelectionFilter_;
    int clickedRow_ = -1;
    int clickedColumn_ = -1;
    QPoint actionPosition_;
    int hoveredRow_ = -1;
    QPersistentModelIndex pressedIndex_;
    // The release that ends a double click is not a second click.
    bool ignoreNextRelease_ = false;
};

} // namespace lumora
