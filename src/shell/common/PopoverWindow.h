#pragma once

#include <QPointer>
#include <QPoint>
#include <QWidget>

#include <functional>

namespace lumora {

// The floating panel behind Popover: a frameless window with a painted rounded body and an
// arrow that points at an attachment point, holding one content view.
class PopoverWindow : public QWidget {
    Q_OBJECT
public:
    enum class Position {
        BelowLeft, // below the point, arrow in the top edge near its right-hand end; above the
                   // sender, arrow in the bottom edge, when the screen has no room below
        Right,     // right of the point, arrow in the middle of the left edge
    };

    // parent: the window the popover floats over (may be null).
    explicit PopoverWindow(QWidget* parent, bool takesFocus);
    ~PopoverWindow() override;

    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }

    void setPosition(Position position);
    Position position() const { return position_; }

    // Closing when another window becomes the key window (or on a click outside the popover).
    void setHidesWhenNotKey(bool hides);
    bool hidesWhenNotKey() const { return hidesWhenNotKey_; }

    // Places the window so that the arrow's tip is `distance` away from this screen point.
    void setPoint(const QPoint& globalPoint);
    QPoint point() const { return point_; }
    // Whether the panel sits above its sender for want of room below.
    bool opensAbove() const { return opensAbove_; }
    // Keeps the point where `point` says whenever `window` moves or changes its size, so that
    // the panel travels with the window it points into.
    void setAnchor(QWidget* window, std::function<QPoint()> point);
    // The control the popover points from. A press on it leaves the popover to the control's
    // own action (which, for a toggle, closes it) instead of closing it first, so that a second
    // click on a toggle closes the popover rather than opening a new one.
    void setSender(QWidget* sender);

    void setBorderColor(const QColor& color);
    void setBackgroundColor(const QColor& color);

    // The tip of the arrow, in the window's coordinates.
    QPointF arrowTip() const;

    static constexpr double kCornerRadius = 5.0;
    static constexpr double kArrowHeight = 10.0;
    static constexpr double kArrowWidth = 30.0;
    static constexpr double kDistance = 5.0;
    static constexpr double kViewMargin = 5.0;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void relayout();
    QRectF bodyRect() const;
    QPainterPath outline() const;
    void applicationStateChanged(Qt::ApplicationState state);
    bool fitsBelow(int totalHeight) const;
    bool belongsToPanel(const QWidget* widget) const;

    QPointer<QWidget> content_;
    QPointer<QWidget> anchorWindow_;
    QPointer<QWidget> sender_;
    // Set from a press on the sender until the events of that click have been handled.
    bool senderPressed_ = false;
    std::function<QPoint()> anchorPoint_;
    Position position_ = Position::BelowLeft;
    bool hidesWhenNotKey_ = false;
    bool opensAbove_ = false;
    bool takesFocus_ = true;
    bool filtering_ = false;
    QPoint point_;
    QColor borderColor_ = Qt::black;
    QColor backgroundColor_ = QColor(28, 28, 28, 235);
};

} // namespace lumora
