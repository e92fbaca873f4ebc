#pragma once

#include <QWidget>

class QAbstractScrollArea;

namespace lumora {

// The overlay scroll view's clip view (its viewport): flipped, drawing nothing of its own.
class LMCustomClipView : public QWidget {
    Q_OBJECT

public:
    explicit LMCustomClipView(QWidget* parent = nullptr);
    bool isFlipped() const { return true; }

    // Gives the scroll area a clip view of this class in place of its viewport, with the old
    // one's geometry and background, keeping its document (the viewport's children).
    static LMCustomClipView* replaceClipViewInScrollView(QAbstractScrollArea* scrollArea);
};

} // namespace lumora
