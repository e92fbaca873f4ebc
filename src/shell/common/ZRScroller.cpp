/*
 * Draws a knob without a track and runs its appearance as a small state machine on two single-shot
 * timers. Activity sets the step to 10 and restarts the hold timer; when that runs out, fading is
 * allowed and the step counts down to 0, setting the knob's alpha. One rectangle across the full
 * thickness serves hit testing and dragging, and a narrower one inside it is painted. The axis
 * follows the widget's shape, not the orientation given at construction.
 */
#include "shell/common/ZRScroller.h"

#include "shell/common/RoundedRectDrawing.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace lumora {

namespace {

constexpr int kShowDelayMs = 500;
constexpr int kFadeStepMs = 30;
constexpr double kMinimumKnobLength = 20.0;

} // namespace

ZRScroller::ZRScroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held, and hovering would not show the
    // knob.
    setMouseTracking(true);
    // Coarse timers may fire 5 % early; the hold and the fade steps are part of the look.
    showTimer_.setTimerType(Qt::PreciseTimer);
    fadeTimer_.setTimerType(Qt::PreciseTimer);
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(kShowDelayMs);
    connect(&showTimer_, &QTimer::timeout, this, &ZRScroller::_showKnobAfterDelay);
    fadeTimer_.setSingleShot(true);
    fadeTimer_.setInterval(kFadeStepMs);
    connect(&fadeTimer_, &QTimer::timeout, this, &ZRScroller::_updateKnobAfterDelay);
}

ZRScroller::~ZRScroller()
{
    showTimer_.stop();
    fadeTimer_.stop();
}

float ZRScroller::floatValue() const
{
    const int range = maximum() - minimum();
    return range > 0 ? float(value() - minimum()) / float(range) : 0.0f;
}

void ZRScroller::setFloatValue(float value)
{
    const int range = maximum() - minimum();
    // The fraction is rounded to a whole value, so it may read back differently: in a range of 0
    // to 3, 0.5 gives 2, which reads as 0.667.
    setValue(minimum() + int(std::lround(double(std::clamp(value, 0.0f, 1.0f)) * range)));
    // setValue() reports through sliderChange() only when the whole value changes; this call also
    // shows the knob when just the fraction moved.
    valueSeen(value);
}

float ZRScroller::knobProportion() const
{
    const double range = maximum() - minimum();
    // A range of 300 with a page of 100 gives 100 / 400 = 0.25.
    return range > 0 ? float(pageStep() / (range + pageStep())) : 1.0f;
}

void ZRScroller::valueSeen(float value)
{
    // oldValue_ starts at -1, outside the range of fractions, so a first value of 0 still counts
    // as a change.
    if (value != oldValue_) {
        _showKnob();
    }
    oldValue_ = value;
}

void ZRScroller::sliderChange(SliderChange change)
{
    QScrollBar::sliderChange(change);
    if (change == SliderValueChange) {
        valueSeen(floatValue());
    }
}

void ZRScroller::showScroller()
{
    _showKnob();
}

void ZRScroller::setShouldClearBackground(bool clear)
{
    shouldClearBackground_ = clear;
    update();
}

void ZRScroller::_showKnob()
{
    animationStep_ = 10;
    disableFade_ = true;
    _updateKnob();
    showTimer_.start(); // restarting cancels the pending one
}

void ZRScroller::_showKnobAfterDelay()
{
    disableFade_ = false;
    animationStep_ = 10;
    // A fade step still pending carries the fade on when it fires, so none is started here.
    if (!scheduled_) {
        _updateKnob();
    }
}

void ZRScroller::_updateKnob()
{
    update();
    // At most one step is pending at a time. The first is taken as the hold ends, and painting
    // happens after the decrement: alpha is 0.45 at 500 ms and, nine steps of 30 ms later, 0 at
    // about 770 ms. New activity sets disableFade_, so a pending step then only repaints.
    if (animationStep_ > 0 && !disableFade_ && !scheduled_) {
        scheduled_ = true;
        fadeTimer_.start();
        --animationStep_;
    }
}

void ZRScroller::_updateKnobAfterDelay()
{
    scheduled_ = false;
    _updateKnob();
}

QRectF ZRScroller::baseKnobRect() const
{
    const bool isVertical = vertical();
    const double track = isVertical ? height() : width();
    // On a track of 200 with proportion 0.25 the knob is 50 long, and at value 0.5 it starts at
    // 75. Proportion 0.05 would give 10 and is raised to 20; a track shorter than 20 is filled
    // whole.
    const double length = std::min(track, std::max(kMinimumKnobLength, track * double(knobProportion())));
    const double position = (track - length) * double(floatValue());
    return isVertical ? QRectF(0, position, width(), length) : QRectF(position, 0, length, height());
}

QRectF ZRScroller::knobRect() const
{
    QRectF knob = baseKnobRect();
    if (vertical()) {
        knob.moveLeft(knob.x() + 6);
        knob.setWidth(6);
    } else {
        knob.moveTop(knob.y() + 6);
        knob.setHeight(6);
    }
    return knob;
}

QColor ZRScroller::knobColor() const
{
    const double white = vertical() ? 0.0 : 0.75;
    return QColor::fromRgbF(float(white), float(white), float(white), float(knobAlpha()));
}

void ZRScroller::drawKnob(QPainter& painter)
{
    painter.setBrush(knobColor());
    RoundedRectDrawing::fillRoundedRect(painter, knobRect(), 4, 4);
}

void ZRScroller::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (shouldClearBackground_) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(rect(), Qt::transparent);
        // Without going back to SourceOver the knob would erase pixels instead of being drawn.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    drawKnob(painter);
}

bool ZRScroller::tracking() const
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void ZRScroller::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) {
        event->ignore();
        return;
    }
    const QRectF knob = baseKnobRect();
    const double along = vertical() ? event->position().y() : event->position().x();
    const double start = vertical() ? knob.y() : knob.x();
    const double length = vertical() ? knob.height() : knob.width();
    if (along >= start && along <= start + length) {
        // Keeping the grab point inside the knob stops its start from jumping to the pointer. A
        // negative offset means that no drag is under way.
        dragOffset_ = along - start;
        setSliderDown(true);
    } else {
        triggerAction(along < start ? SliderPageStepSub : SliderPageStepAdd);
    }
    event->accept();
}

void ZRScroller::mouseMoveEvent(QMouseEvent* event)
{
    if (dragOffset_ >= 0.0) {
        const QRectF knob = baseKnobRect();
        const double track = vertical() ? height() : width();
        const double free = track - (vertical() ? knob.height() : knob.width());
        const double along = (vertical() ? event->position().y() : event->position().x()) - dragOffset_;
        // With a track of 200 and a knob of 50, 150 pixels are free; a knob grabbed 10 pixels in,
        // with the pointer at 85, gives 75 / 150 = 0.5. A knob that fills the track has nowhere to
        // go, and the division by zero is avoided.
        if (free > 0) {
            setFloatValue(float(std::clamp(along / free, 0.0, 1.0)));
        }
    }
    if (tracking()) {
        _showKnob();
    }
    event->accept();
}

void ZRScroller::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragOffset_ >= 0.0) {
        dragOffset_ = -1.0;
        setSliderDown(false);
    }
    event->accept();
}

void ZRScroller::enterEvent(QEnterEvent* event)
{
    QScrollBar::enterEvent(event);
    if (tracking()) {
        // Held while the pointer is inside; a fade already pending still ends the hold.
        animationStep_ = 10;
        disableFade_ = true;
        _updateKnob();
    }
}

void ZRScroller::leaveEvent(QEvent* event)
{
    QScrollBar::leaveEvent(event);
    if (tracking()) {
        _showKnob();
    }
}

} // namespace lumora
