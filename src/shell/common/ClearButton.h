#pragma once

#include <QAbstractButton>

namespace lumora {

// A light grey button face with a pointing-hand cursor that dims while pressed.
class ClearButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClearButton(QWidget* parent = nullptr);
    explicit ClearButton(const QRect& frame, QWidget* parent = nullptr);

    double alphaValue() const { return alpha_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setAlphaValue(double alpha);

    double alpha_ = 1.0;
};

} // namespace lumora
