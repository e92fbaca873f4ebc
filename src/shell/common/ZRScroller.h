#pragma once

#include <QScrollBar>
#include <QTimer>

namespace lumora {

// A thin overlay scroller: no track, only a rounded 6-pixel knob that appears at half opacity
// on activity (a value change, the pointer moving over it or leaving it) and, 0.5 s after the
// last activity, fades out in 10 steps 0.03 s apart. While the pointer is inside, the knob
// stays until a fade scheduled by earlier activity begins.
class ZRScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit ZRScroller(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~ZRScroller() override;

    // The value as a fraction of the range (0 with an empty range).
    float floatValue() const;
    void setFloatValue(float value);
    // The visible part of the range: page / (range + page); 1 with an empty range.
    float knobProportion() const;

    // Offered to show the knob from outside (the scroll view flashes its scrollers).
    void showScroller();

    bool shouldClearBackground() const { return shouldClearBackground_; }
    void setShouldClearBackground(bool clear);

    int animationStep() const { return animationStep_; }
    double knobAlpha() const { return animationStep_ * 0.5 / 10.0; }
    // Where the knob is drawn.
    QRectF knobRect() const;
    QColor knobColor() const;

    static constexpr int kWidth = 15;

protected:
    virtual void drawKnob(QPainter& painter);
    void paintEvent(QPaintEvent* event) override;
    void sliderChange(SliderChange change) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool vertical() const { return height() > width(); }
    // The base's rectangle for the knob: the whole length is the track.
    QRectF baseKnobRect() const;
    bool tracking() const;
    void valueSeen(float value);

    void _showKnob();
    void _showKnobAfterDelay();
    void _updateKnob();
    void _updateKnobAfterDelay();

    int animationStep_ = 0;
    float oldValue_ = -1.0f;
    bool scheduled_ = false;
    bool disableFade_ = false;
    bool shouldClearBackground_ = false;
    QTimer showTimer_;
    QTimer fadeTimer_;
    // Dragging the knob: where the press was, along the axis, and the value then.
    double dragOffset_ = -1.0;
};

} // namespace lumora
