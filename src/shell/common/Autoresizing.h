#pragma once

#include <QRectF>

class QWidget;

namespace lumora {

// Springs and struts for views placed by frame: when a view's parent is resized, the margins
// and sizes marked flexible in the view's mask take up the change, in proportion to their
// current lengths. The y margins are named as in a bottom-left coordinate system: MinYMargin is
// the bottom margin, unless the parent is a FlippedView, whose y axis runs downwards.
class Autoresizing {
public:
    enum Mask : unsigned {
        NotSizable = 0,
        MinXMargin = 1,
        WidthSizable = 2,
        MaxXMargin = 4,
        MinYMargin = 8,
        HeightSizable = 16,
        MaxYMargin = 32,
    };

    // Works whether or not the view has its parent yet.
    static void setAutoresizingMask(QWidget* view, unsigned mask);
    static unsigned autoresizingMask(const QWidget* view);

    // The new frame of a view with the given mask when its parent goes from oldSize to newSize.
    static QRectF resizedFrame(const QRectF& frame, unsigned mask, const QSizeF& oldSize, const QSizeF& newSize,
                               bool parentFlipped);
};

} // namespace lumora
