/*
 * Keeps a single fill colour and paints it over just the exposed rectangle of each paint event; a
 * new colour schedules a repaint.
 */
#include "shell/common/ColoredView.h"

#include <QPaintEvent>
#include <QPainter>

namespace lumora {

ColoredView::ColoredView(QWidget* parent) : FlippedView(parent) {}

ColoredView::ColoredView(const QRect& frame, QWidget* parent) : FlippedView(frame, parent) {}

void ColoredView::setBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    update();
}

void ColoredView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), backgroundColor_);
}

} // namespace lumora
