/*
 * Paints a flat tab button and keeps its two visual states: selection, which the owner sets, and
 * hover, which the enter and leave events turn into an opacity. Both are read in paintEvent, so a
 * change to either asks for a repaint.
 */
#include "shell/common/BlackButton.h"

#include "shell/common/Fonts.h"

#include <QPaintEvent>
#include <QPainter>

namespace lumora {

BlackButton::BlackButton(QWidget* parent) : QAbstractButton(parent)
{
    resetCursorRects();
    awakeFromNib();
}

BlackButton::BlackButton(const QRect& frame, QWidget* parent) : BlackButton(parent)
{
    setGeometry(frame);
}

void BlackButton::awakeFromNib()
{
    tracking_ = true;
    setMouseTracking(true);
}

void BlackButton::setSelected(bool selected)
{
    selected_ = selected;
    update();
    resetCursorRects();
}

void BlackButton::resetCursorRects()
{
    setCursor(Qt::PointingHandCursor);
}

bool BlackButton::tracking() const
{
    // Hover feedback only while the button's window is the key window.
    return tracking_ && window()->isActiveWindow();
}

void BlackButton::setAlphaValue(double alpha)
{
    if (alpha_ != alpha) {
        alpha_ = alpha;
        update();
    }
}

void BlackButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setOpacity(alpha_);
    painter.fillRect(event->rect(), selected_ ? QColor(Qt::black) : QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1.0f));
    painter.setPen(Qt::white);
    painter.setFont(Fonts::systemFont(13));
    // The title sits in a fixed band 20 high that starts 7 below the top. Only its horizontal
    // place follows the button's size.
    painter.drawText(QRectF(0, 7, width(), 20), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
}

void BlackButton::enterEvent(QEnterEvent* event)
{
    // A selected button does not dim. Leaving restores full opacity without asking about
    // selection, because the button may have been selected while the pointer was over it.
    if (tracking() && !selected_) {
        setAlphaValue(0.9);
    }
    QAbstractButton::enterEvent(event);
}

void BlackButton::leaveEvent(QEvent* event)
{
    if (tracking()) {
        setAlphaValue(1.0);
    }
    QAbstractButton::leaveEvent(event);
}

} // namespace lumora
