#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace lumora {

// A spinning progress indicator: twelve ticks around the centre, the brightest one turning
// while it is started. Hidden while stopped.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_ = Qt::black;
    QTimer timer_;
    int step_ = 0;
};

} // namespace lumora
