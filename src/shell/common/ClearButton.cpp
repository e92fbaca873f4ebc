/*
 * Draws a flat button whose opacity carries its pressed state: mouse events change the opacity
 * through one setter, which schedules a repaint, and painting applies the stored value to the
 * fill.
 */
#include "shell/common/ClearButton.h"

#include <QPainter>

namespace lumora {

ClearButton::ClearButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

ClearButton::ClearButton(const QRect& frame, QWidget* parent) : ClearButton(parent)
{
    setGeometry(frame);
}

void ClearButton::setAlphaValue(double alpha)
{
    if (alpha_ != alpha) {
        alpha_ = alpha;
        update();
    }
}

void ClearButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // At 0.8 the fill is blended with one fifth of whatever lies behind the button.
    painter.setOpacity(alpha_);
    // The light grey of the desktop palette: two thirds white.
    painter.fillRect(rect(), QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f));
}

void ClearButton::mousePressEvent(QMouseEvent* event)
{
    setAlphaValue(0.8);
    QAbstractButton::mousePressEvent(event);
}

void ClearButton::mouseReleaseEvent(QMouseEvent* event)
{
    setAlphaValue(1.0);
    QAbstractButton::mouseReleaseEvent(event);
}

void ClearButton::leaveEvent(QEvent* event)
{
    // Restores full opacity even if no release has arrived here.
    setAlphaValue(1.0);
    QAbstractButton::leaveEvent(event);
}

} // namespace lumora
