#pragma once

#include <QWidget>

namespace lumora {

// A faint white rule along the view's bottom edge, running 10 pixels past either end (so a
// divider placed inside a padded box reaches its sides).
class DividerView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumora
