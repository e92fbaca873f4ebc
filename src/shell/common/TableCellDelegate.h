#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace lumora {

class ClickableTableView;

// Draws the cells of a clickable table: the row under the pointer tinted, symbol cells with
// their picture centred at its own size (dimmed while pressed), text cells as plain text cut
// with "…", and a focus ring around the current cell while the table has the keyboard.
class TableCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TableCellDelegate(ClickableTableView* table);

    void setHoverColor(const QColor& color) { hoverColor_ = color; }
    void setFocusColor(const QColor& color) { focusColor_ = color; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ClickableTableView* table_;
    QColor hoverColor_ = QColor(255, 255, 255, 18);
    QColor focusColor_ = QColor(0x3b, 0x7b, 0xd4);
};

} // namespace lumora
