#pragma once

#include "shell/common/FlippedView.h"

#include <QPainterPath>

namespace lumora {

// A dark panel with corners of radius 4 and a lighter 2-pixel rim.
class RoundedBox : public FlippedView {
    Q_OBJECT
public:
    using FlippedView::FlippedView;

    // The outline for the given bounds, in whole pixels.
    static QPainterPath outline(const QRect& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lumora
