#pragma once

#include <QWidget>

namespace lumora {

// A view whose y axis runs downwards from its top-left corner. Qt's own widgets already do,
// so the class matters for what is laid out relative to it: autoresizing masks read MinYMargin
// as its top margin, and awakeFromNib turns subviews placed in bottom-left coordinates into
// the same places in its own.
class FlippedView : public QWidget {
    Q_OBJECT
public:
    explicit FlippedView(QWidget* parent = nullptr);
    // initWithFrame:
    explicit FlippedView(const QRect& frame, QWidget* parent = nullptr);

    virtual bool isFlipped() const { return true; }

    // Call once the subviews are placed with bottom-left frames: each keeps its x, width and
    // height and gets y = height - (y + subview height).
    virtual void awakeFromNib();
};

} // namespace lumora
