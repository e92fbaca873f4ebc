#pragma once

#include "shell/common/FlippedView.h"

#include <QColor>

namespace lumora {

// A flipped view filled with one colour (black until its owner picks another).
class ColoredView : public FlippedView {
    Q_OBJECT
public:
    explicit ColoredView(QWidget* parent = nullptr);
    explicit ColoredView(const QRect& frame, QWidget* parent = nullptr);

    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backgroundColor_ = Qt::black;
};

} // namespace lumora
