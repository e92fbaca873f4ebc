/*
 * Draws and places a frameless panel with an arrow, and closes it when the user turns elsewhere.
 * Setters that affect geometry call relayout, which sizes the window around the content, chooses
 * the side, moves the arrow's tip to the target point and cuts the mask. Painting and mask share
 * one outline, so they agree. While shown, the window filters the application's events, to follow
 * its anchor window and to notice presses outside. A press on the sender is held back until its
 * click has been handled, which senderPressed_ keeps track of.
 */
#include "shell/common/PopoverWindow.h"

#include <QApplication>
#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace lumora {

// The focus choice is made at construction through the window flags. A panel that takes no focus
// is also shown without being activated, so typing goes on in the window behind it.
PopoverWindow::PopoverWindow(QWidget* parent, bool takesFocus)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint |
                          (takesFocus ? Qt::WindowFlags() : Qt::WindowDoesNotAcceptFocus)),
      takesFocus_(takesFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, !takesFocus);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &PopoverWindow::applicationStateChanged);
}

PopoverWindow::~PopoverWindow()
{
    if (filtering_) {
        qApp->removeEventFilter(this);
    }
}

void PopoverWindow::setContentView(QWidget* view)
{
    content_ = view;
    if (view != nullptr) {
        // The panel becomes the view's Qt parent and would delete it along with itself. Changing
        // the parent also hides a widget, hence the show that follows.
        view->setParent(this);
        view->show();
    }
    relayout();
}

void PopoverWindow::setPosition(Position position)
{
    position_ = position;
    relayout();
}

void PopoverWindow::setHidesWhenNotKey(bool hides)
{
    hidesWhenNotKey_ = hides;
}

void PopoverWindow::setBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

void PopoverWindow::setBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    update();
}

void PopoverWindow::setPoint(const QPoint& globalPoint)
{
    point_ = globalPoint;
    relayout();
}

void PopoverWindow::setAnchor(QWidget* window, std::function<QPoint()> point)
{
    anchorWindow_ = window;
    anchorPoint_ = std::move(point);
}

void PopoverWindow::setSender(QWidget* sender)
{
    // Does no relayout of its own: the sender's height takes effect at the next one, so the sender
    // has to be set before the point.
    sender_ = sender;
}

// The window without the strip that the arrow occupies: at the bottom when the panel opens above,
// at the top when it opens below, otherwise on the left.
QRectF PopoverWindow::bodyRect() const
{
    QRectF body(QPointF(0, 0), QSizeF(size()));
    if (position_ == Position::BelowLeft && opensAbove_) {
        body.setBottom(height() - kArrowHeight);
    } else if (position_ == Position::BelowLeft) {
        body.setTop(kArrowHeight);
    } else {
        body.setLeft(kArrowHeight);
    }
    return body;
}

QPointF PopoverWindow::arrowTip() const
{
    // The tip sits half an arrow's width plus the corner radius in from the right-hand end, so the
    // arrow's base starts where the rounded corner ends.
    if (position_ == Position::BelowLeft) {
        return {width() - (kCornerRadius + kArrowWidth / 2.0), opensAbove_ ? double(height()) : 0.0};
    }
    return {0.0, height() / 2.0};
}

// Reads the content's size as it is now, so the content needs its final size beforehand. The order
// matters: the side is chosen first, then the window is resized, and arrowTip and outline read
// both results.
void PopoverWindow::relayout()
{
    const QSize contentSize = content_ != nullptr ? content_->size() : QSize(0, 0);
    const int margin = int(kViewMargin);
    const int arrow = int(kArrowHeight);
    // The body is never narrower than its corners and the arrow's base.
    const int minimum = int(2 * kCornerRadius + kArrowWidth);
    QSize body(std::max(contentSize.width() + 2 * margin, position_ == Position::BelowLeft ? minimum : 0),
               std::max(contentSize.height() + 2 * margin, position_ == Position::Right ? minimum : 0));
    QSize total = body;
    QPoint contentOrigin(margin, margin);
    if (position_ == Position::BelowLeft) {
        total.rheight() += arrow;
        // The side is chosen anew on each pass, so a panel that follows a moving window can change
        // from below to above. Opening above leaves the content at the top margin, as the arrow's
        // strip is then at the bottom.
        opensAbove_ = !fitsBelow(total.height());
        if (!opensAbove_) {
            contentOrigin.ry() += arrow;
        }
    } else {
        total.rwidth() += arrow;
        contentOrigin.rx() += arrow;
    }
    resize(total);
    if (content_ != nullptr) {
        content_->move(contentOrigin);
    }
    const QPointF tip = arrowTip();
    QPoint topLeft;
    if (position_ == Position::BelowLeft && opensAbove_) {
        // Above the sender, the arrow's tip at the middle of its top edge.
        const int senderHeight = sender_ != nullptr ? sender_->height() : 0;
        // The point lies on the sender's bottom edge, so the sender's height is taken off to reach
        // its top edge, and the tip ends kDistance above that.
        topLeft = QPoint(point_.x() - int(std::lround(tip.x())), point_.y() - senderHeight - int(kDistance) - total.height());
    } else if (position_ == Position::BelowLeft) {
        topLeft = QPoint(point_.x() - int(std::lround(tip.x())), point_.y() + int(kDistance));
    } else {
        topLeft = QPoint(point_.x() + int(kDistance), point_.y() - int(std::lround(tip.y())));
    }
    move(topLeft);
    // Without a compositor the window is cut to its outline instead of blended.
    QBitmap shape(size());
    shape.fill(Qt::color0);
    {
        QPainter painter(&shape);
        // The mask's pen is wider than the 1-pixel border, so the cut does not clip the border.
        painter.setPen(QPen(Qt::color1, 2));
        painter.setBrush(Qt::color1);
        painter.drawPath(outline());
    }
    setMask(shape);
    update();
}

bool PopoverWindow::fitsBelow(int totalHeight) const
{
    // Only a sender near the screen's bottom (the player bar's buttons) has its panel above.
    if (sender_ == nullptr) {
        return true;
    }
    const QScreen* screen = QGuiApplication::screenAt(point_);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return true;
    }
    // QRect's bottom is its last row, hence the + 1 below: on an area covering rows 0 to 1079, a
    // panel ending at 1080 still fits.
    const QRect area = screen->availableGeometry();
    const int bottom = point_.y() + int(kDistance) + totalHeight;
    const int top = point_.y() - sender_->height() - int(kDistance) - totalHeight;
    // The panel also stays below when opening above would run past the top of the screen, so below
    // wins when neither side has room.
    return bottom <= area.bottom() + 1 || top < area.top();
}

QPainterPath PopoverWindow::outline() const
{
    // The half-pixel inset centres the 1-pixel border on whole pixels and keeps it inside the
    // window.
    const QRectF body = bodyRect().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, kCornerRadius, kCornerRadius);
    QPainterPath arrow;
    const QPointF tip = arrowTip();
    if (position_ == Position::BelowLeft && opensAbove_) {
        // The arrow's base reaches one pixel into the body, so that uniting the two paths gives a
        // single contour with no line across the base.
        arrow.moveTo(tip.x() - kArrowWidth / 2.0, body.bottom() - 1.0);
        arrow.lineTo(tip.x(), height() - 0.5);
        arrow.lineTo(tip.x() + kArrowWidth / 2.0, body.bottom() - 1.0);
    } else if (position_ == Position::BelowLeft) {
        arrow.moveTo(tip.x() - kArrowWidth / 2.0, body.top() + 1.0);
        arrow.lineTo(tip.x(), 0.5);
        arrow.lineTo(tip.x() + kArrowWidth / 2.0, body.top() + 1.0);
    } else {
        arrow.moveTo(body.left() + 1.0, tip.y() - kArrowWidth / 2.0);
        arrow.lineTo(0.5, tip.y());
        arrow.lineTo(body.left() + 1.0, tip.y() + kArrowWidth / 2.0);
    }
    arrow.closeSubpath();
    return path.united(arrow);
}

void PopoverWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode replaces the old pixels with transparent ones, where normal blending would leave
    // them as they were.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(borderColor_, 1.0));
    painter.setBrush(backgroundColor_);
    painter.drawPath(outline());
}

void PopoverWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events can come again without a hide seen here, so the flag keeps installing and
    // removing the filter in step.
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

void PopoverWindow::hideEvent(QHideEvent* event)
{
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    QWidget::hideEvent(event);
}

bool PopoverWindow::event(QEvent* event)
{
    // The press on the sender activates the sender's window; its click decides.
    if (event->type() == QEvent::WindowDeactivate && hidesWhenNotKey_ && isVisible() && !senderPressed_) {
        close();
    }
    return QWidget::event(event);
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Resizing counts as well as moving, because a new layout can shift the sender inside its
    // window. An unchanged point skips the relayout.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched == anchorWindow_
        && anchorPoint_ && isVisible()) {
        const QPoint point = anchorPoint_();
        if (point != point_) {
            setPoint(point);
        }
    }
    // A press in any other window of ours counts as leaving the popover; a menu that the
    // panel's content opened is part of the panel.
    if (event->type() == QEvent::MouseButtonPress && hidesWhenNotKey_ && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A press on the sender or one of its children leaves the panel open for now, so that the
        // sender's click handler still finds it shown.
        if (widget != nullptr && sender_ && (widget == sender_ || sender_->isAncestorOf(widget))) {
            senderPressed_ = true;
        } else if (widget != nullptr && !belongsToPanel(widget)) {
            close();
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && senderPressed_) {
        // After the click's own handling, which the release starts.
        QTimer::singleShot(0, this, [this] {
            senderPressed_ = false;
            // If the click left the panel open while another of the program's windows is active,
            // it closes now. With no active window, the change of application state deals with it.
            if (hidesWhenNotKey_ && isVisible() && !isActiveWindow() && QApplication::activeWindow() != nullptr) {
                close();
            }
        });
    }
    // The filter watches without consuming: presses still reach the widgets they were meant for.
    return QWidget::eventFilter(watched, event);
}

bool PopoverWindow::belongsToPanel(const QWidget* widget) const
{
    const QWidget* top = widget->window();
    // Popups (menus, combo lists) opened from inside the panel lead back to it through their
    // parents.
    while (top != nullptr && top != this && top->windowType() == Qt::Popup && top->parentWidget() != nullptr) {
        top = top->parentWidget()->window();
    }
    return top == this;
}

void PopoverWindow::applicationStateChanged(Qt::ApplicationState state)
{
    // This applies whatever hidesWhenNotKey_ says, so panels without auto-hide close too.
    if (state != Qt::ApplicationActive && isVisible()) {
        close();
    }
}

} // namespace lumora
