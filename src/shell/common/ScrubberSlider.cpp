/*
 * Turns pointer positions into slider values and draws the groove and knob to match. Pressing
 * marks the slider as down, which is what lets later moves and the release act; any other mouse
 * event is ignored and can pass to the parent. Painting uses the slider position, so the knob
 * follows the pointer during a drag.
 */
#include "shell/common/ScrubberSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace lumora {

ScrubberSlider::ScrubberSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    setMinimumHeight(KnobDiameter + 4);
}

// The knob's centre travels from half a knob inside one end to half a knob inside the other. At
// width 112 the span is 100, so x 56 gives position 50, the middle of the range; x below 6 gives
// the minimum.
int ScrubberSlider::valueAt(double x) const
{
    const int span = std::max(1, width() - KnobDiameter);
    const int position = std::clamp(int(x) - KnobDiameter / 2, 0, span);
    return QStyle::sliderValueFromPosition(minimum(), maximum(), position, span);
}

double ScrubberSlider::knobCentre() const
{
    // Must use the same span as valueAt, or the knob would drift from the pointer.
    const int span = std::max(1, width() - KnobDiameter);
    return QStyle::sliderPositionFromValue(minimum(), maximum(), sliderPosition(), span) + KnobDiameter / 2.0;
}

void ScrubberSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) {
        event->ignore();
        return;
    }
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().x()));
    // Commits the position as the value at once, even with tracking off.
    triggerAction(SliderMove);
    event->accept();
}

void ScrubberSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    setSliderPosition(valueAt(event->position().x()));
    event->accept();
}

void ScrubberSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The last position is set before the release, so that listeners to sliderReleased() find it
    // in place.
    setSliderPosition(valueAt(event->position().x()));
    setSliderDown(false);
    event->accept();
}

void ScrubberSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const double middle = height() / 2.0;
    const double knob = knobCentre();
    const QRectF groove(KnobDiameter / 2.0, middle - 2.0, std::max(0, width() - KnobDiameter), 4.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? QColor(0x55, 0x55, 0x55) : QColor(0x3a, 0x3a, 0x3a));
    painter.drawRoundedRect(groove, 2.0, 2.0);
    if (enabled && maximum() > minimum()) {
        painter.setBrush(QColor(0x8a, 0xb4, 0xef));
        painter.drawRoundedRect(QRectF(groove.left(), groove.top(), knob - groove.left(), groove.height()), 2.0, 2.0);
    }
    const QRectF knobRect(knob - KnobDiameter / 2.0, middle - KnobDiameter / 2.0, KnobDiameter, KnobDiameter);
    painter.setBrush(!enabled ? QColor(0x77, 0x77, 0x77) : isSliderDown() ? QColor(0xdd, 0xdd, 0xdd) : QColor(Qt::white));
    if (hasFocus()) {
        painter.setPen(QPen(QColor(0x8a, 0xb4, 0xef), 2.0));
    }
    // The inset of 1 keeps the 2-pixel focus ring inside the knob's square.
    painter.drawEllipse(knobRect.adjusted(1, 1, -1, -1));
}

} // namespace lumora
