/*
 * Draws a clickable speech bubble and cuts its window to the same outline. bubblePath() is the one
 * source of the shape: paintEvent() fills and strokes it, and updateMask() turns it into the
 * window's mask. A resize or a new arrow offset changes the shape, so both renew the mask as well
 * as the picture. The text label lets mouse events through to the button beneath it, while the
 * close control takes its own clicks.
 */
#include "shell/PromoteCalloutView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace lumora {

namespace {

constexpr int kRadius = 8;
constexpr int kPadding = 12;
constexpr int kCloseSide = 20;

} // namespace

PromoteCalloutView::PromoteCalloutView(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("promoteCallout"));
    setAccessibleName(tr("More from the makers of Lumora Music"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("promoteLabel"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->setStyleSheet(QStringLiteral("color: #333333; font-size: 13px; background: transparent;"));
    // Clicks on the text are clicks of the callout.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);

    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("promoteCloseButton"));
    closeButton_->setText(QStringLiteral("\u00D7"));
    closeButton_->setAccessibleName(tr("Dismiss"));
    closeButton_->setToolTip(tr("Dismiss"));
    closeButton_->setCursor(Qt::PointingHandCursor);
    closeButton_->setFocusPolicy(Qt::StrongFocus);
    closeButton_->setStyleSheet(QStringLiteral(
        "QToolButton { color: #6b6133; background: transparent; border: 1px solid transparent; border-radius: 10px;"
        " font-size: 15px; font-weight: bold; padding: 0; }"
        "QToolButton:hover { background: #efe3a8; border-color: #b8a64a; }"
        "QToolButton:focus { border-color: #3b7bd4; }"));
    closeButton_->setFixedSize(kCloseSide, kCloseSide);
}

PromoteCalloutView::~PromoteCalloutView() = default;

void PromoteCalloutView::setArrowOffset(int x)
{
    arrowOffset_ = x;
    updateMask();
    update();
}

QSize PromoteCalloutView::sizeHint() const
{
    return QSize(280, 76);
}

void PromoteCalloutView::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const int top = ArrowHeight;
    // At the size hint of 280 by 76 the close control stands at (254, 16) and the label covers x
    // 12 to 248 and y 16 to 70, which leaves 6 pixels between the two.
    closeButton_->move(width() - kCloseSide - 6, top + 6);
    label_->setGeometry(kPadding, top + kPadding / 2, width() - 2 * kPadding - kCloseSide, height() - top - kPadding);
    updateMask();
}

QPainterPath PromoteCalloutView::bubblePath() const
{
    // Half a pixel of inset puts the 1-pixel outline on pixel centres, so it is drawn sharp and
    // inside the widget.
    const QRectF body = QRectF(rect()).adjusted(0.5, ArrowHeight + 0.5, -0.5, -0.5);
    QPainterPath bubble;
    bubble.addRoundedRect(body, kRadius, kRadius);
    QPainterPath arrow;
    // The tip keeps clear of the rounded corners: at a width of 280 it stays between 18 and 262.
    // The arrow's base lies one pixel inside the body, so united() gives a single outline with no
    // line across the join.
    const double tip = std::clamp<double>(arrowOffset_, kRadius + ArrowHeight, width() - kRadius - ArrowHeight);
    arrow.moveTo(tip - ArrowHeight, body.top() + 1);
    arrow.lineTo(tip, 0.5);
    arrow.lineTo(tip + ArrowHeight, body.top() + 1);
    arrow.closeSubpath();
    return bubble.united(arrow);
}

void PromoteCalloutView::updateMask()
{
    QWidget* top = window();
    if (top == this || width() <= 0 || height() <= 0) {
        return;
    }
    // The path is in the view's coordinates but a mask is in the window's, hence the shift by
    // mapTo().
    const QRegion shape(bubblePath().toFillPolygon().toPolygon().translated(mapTo(top, QPoint(0, 0))));
    // A pixel more all round keeps the drawn outline inside the cut.
    top->setMask(shape.united(shape.translated(1, 0)).united(shape.translated(0, 1)));
}

void PromoteCalloutView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = bubblePath();
    painter.fillPath(shape, isDown() ? QColor(0xf1, 0xe6, 0xae) : QColor(0xfd, 0xf6, 0xc8));
    painter.setPen(QPen(hasFocus() ? QColor(0x3b, 0x7b, 0xd4) : QColor(0xb8, 0xa6, 0x4a), 1.0));
    painter.drawPath(shape);
}

} // namespace lumora
