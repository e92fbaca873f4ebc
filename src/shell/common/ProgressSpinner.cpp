/*
 * Draws a ring of ticks and turns it by moving the brightest one. A timer advances the step and
 * asks for a repaint, and painting works out each tick's opacity from how far it trails that step.
 * Stopping keeps the step, so a restart goes on from the same tick.
 */
#include "shell/common/ProgressSpinner.h"

#include <QPainter>

namespace lumora {

namespace {
constexpr int kTicks = 12;
// Twelve steps of 80 ms make a full turn in 0.96 s.
constexpr int kStepMs = 80;
} // namespace

ProgressSpinner::ProgressSpinner(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(tr("Loading"));
    timer_.setInterval(kStepMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kTicks;
        update();
    });
    // An explicit hide keeps the spinner hidden when its parent is shown.
    hide();
}

void ProgressSpinner::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ProgressSpinner::startAnimation()
{
    show();
    timer_.start();
}

void ProgressSpinner::stopAnimation()
{
    timer_.stop();
    hide();
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(color_);
    pen.setWidthF(std::max(1.5, side / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kTicks; ++i) {
        QColor tick = color_;
        // The newest tick full, the ones behind it fading.
        const int age = (step_ - i + kTicks) % kTicks;
        // At step 2, tick 5 has age 9 and gets a quarter of the colour's alpha; age 11 would get
        // 0.08 and is held at 0.15.
        tick.setAlphaF(color_.alphaF() * std::max(0.15, 1.0 - age / double(kTicks)));
        pen.setColor(tick);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kTicks);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        painter.restore();
    }
}

} // namespace lumora
