/*
 * Paints a cell in layers: hover tint, then picture or text, then focus ring. The table supplies
 * the hovered row, the pressed cell and the keyboard focus, so a change in these shows only when
 * the cell is repainted.
 */
#include "shell/common/TableCellDelegate.h"

#include "shell/common/ClickableTableView.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace lumora {

TableCellDelegate::TableCellDelegate(ClickableTableView* table)
    : QStyledItemDelegate(table)
    , table_(table)
{
}

void TableCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    if (!selected && hoverColor_.isValid() && table_->hoveredRow() == index.row()) {
        painter->fillRect(option.rect, hoverColor_);
    }
    const QVariant decoration = index.data(Qt::DecorationRole);
    // Any valid decoration makes this a picture cell, and its text is not drawn. The selection
    // background is filled here because the base class, which draws it for text cells, is not
    // called.
    if (decoration.isValid()) {
        if (selected) {
            painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
        }
        QPixmap picture;
        if (decoration.typeId() == QMetaType::QPixmap) {
            picture = decoration.value<QPixmap>();
        } else if (decoration.typeId() == QMetaType::QImage) {
            picture = QPixmap::fromImage(decoration.value<QImage>());
        } else if (decoration.typeId() == QMetaType::QIcon) {
            picture = decoration.value<QIcon>().pixmap(option.decorationSize, painter->device()->devicePixelRatioF());
        }
        if (!picture.isNull()) {
            // Size in points: 32 pixels at ratio 2 take up 16.
            const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
            // center() gives a whole pixel, hence the half added back: in a cell 21 wide at x 0, a
            // picture 16 wide starts at 2.5 and leaves 2.5 on each side.
            const QRectF target(QPointF(option.rect.center()) - QPointF(size.width() / 2.0 - 0.5, size.height() / 2.0 - 0.5), size);
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->setOpacity(table_->pressedIndex() == index ? 0.45 : 1.0);
            painter->drawPixmap(target, picture, QRectF(picture.rect()));
            painter->restore();
        }
    } else {
        QStyleOptionViewItem plain(option);
        // Keeps the style from adding its own focus and hover marks to those drawn here.
        plain.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
        QStyledItemDelegate::paint(painter, plain, index);
    }
    if (table_->hasFocus() && table_->currentIndex() == index && focusColor_.isValid()) {
        painter->save();
        painter->setPen(QPen(focusColor_, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5), 3.0, 3.0);
        painter->restore();
    }
}

} // namespace lumora
