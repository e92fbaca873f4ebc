/*
 * Draws a picture button that darkens under a translucent sheet with a symbol while the pointer or
 * the keyboard focus is on it, and fades while pressed. Pointer, focus and window events all
 * switch the same glass, so each handler that hides it on a loss first checks whether the other
 * reason still holds. The glass exists only after addGlass; without it the button works and the
 * switching does nothing.
 */
#include "shell/GlassButton.h"

#include "shell/common/ColoredView.h"
#include "shell/common/ResourceImages.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace lumora {

GlassButton::GlassButton(const QRectF& frame, QWidget* parent)
    : QAbstractButton(parent)
{
    // Rounds outwards to whole pixels: x 10.5 with width 20 becomes x 10 with width 21.
    setGeometry(frame.toAlignedRect());
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click leaves the focus where it was, so that the glass goes with the pointer.
    setFocusPolicy(Qt::TabFocus);
    setCheckable(false);
}

GlassButton::~GlassButton() = default;

void GlassButton::addGlass(const QString& symbolImage)
{
    glass_ = new ColoredView(rect(), this);
    glass_->setBackgroundColor(QColor(0, 0, 0, 128));
    letMousePass(glass_);
    glass_->hide();

    symbol_ = new QLabel(this);
    const QPixmap picture = resourcePixmap(symbolImage, devicePixelRatioF());
    symbol_->setPixmap(picture);
    // The pixmap is measured in device pixels and the geometry is not: 64 pixels at ratio 2 give a
    // size of 32, which on a button 100 wide starts at 50 - 16 = 34.
    const QSize size = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
    symbol_->setGeometry(glass_->width() / 2 - size.width() / 2, glass_->height() / 2 - size.height() / 2, size.width(),
                         size.height());
    letMousePass(symbol_);
    symbol_->hide();
}

void GlassButton::letMousePass(QWidget* child)
{
    // The button itself must get the presses that land on the glass or the symbol.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
    child->setFocusPolicy(Qt::NoFocus);
}

bool GlassButton::isGlassShown() const
{
    return glass_ && !glass_->isHidden();
}

void GlassButton::setGlassShown(bool shown)
{
    if (glass_) {
        glass_->setVisible(shown);
    }
    if (symbol_) {
        symbol_->setVisible(shown);
    }
}

void GlassButton::setAlphaValue(double alpha)
{
    alpha_ = alpha;
    if (alpha >= 1.0) {
        // Fully opaque needs no effect, and drawing without one is cheaper.
        setGraphicsEffect(nullptr);
        // setGraphicsEffect has just deleted the effect, so the pointer must be dropped before the
        // next fade makes a new one.
        opacity_ = nullptr;
        return;
    }
    if (!opacity_) {
        opacity_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(opacity_);
    }
    opacity_->setOpacity(alpha);
}

void GlassButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        setAlphaValue(0.8);
        setGlassShown(false);
    }
    QAbstractButton::mousePressEvent(event);
}

void GlassButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        setAlphaValue(1.0);
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void GlassButton::enterEvent(QEnterEvent* event)
{
    if (window()->isActiveWindow()) {
        setGlassShown(true);
    }
    QAbstractButton::enterEvent(event);
}

void GlassButton::leaveEvent(QEvent* event)
{
    setAlphaValue(1.0);
    // The glass stays for the keyboard focus; focusOutEvent keeps it likewise while the pointer is
    // over the button.
    if (!hasFocus()) {
        setGlassShown(false);
    }
    QAbstractButton::leaveEvent(event);
}

void GlassButton::focusInEvent(QFocusEvent* event)
{
    // The keyboard's place is shown the way the pointer's is.
    setGlassShown(true);
    QAbstractButton::focusInEvent(event);
}

void GlassButton::focusOutEvent(QFocusEvent* event)
{
    if (!underMouse()) {
        setGlassShown(false);
    }
    QAbstractButton::focusOutEvent(event);
}

void GlassButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawBackground(painter);
    if (!pictureRequested_) {
        // Set before the timer runs, so that further paints queue no second load. The zero delay
        // moves loadPicture out of painting, and a button that is never painted asks for no
        // picture here.
        pictureRequested_ = true;
        QTimer::singleShot(0, this, [this] { loadPicture(); });
    }
}

void GlassButton::changeEvent(QEvent* event)
{
    // Hovering counts only in the active window.
    if (event->type() == QEvent::ActivationChange && !window()->isActiveWindow() && !hasFocus()) {
        setGlassShown(false);
    }
    QAbstractButton::changeEvent(event);
}

} // namespace lumora
