#pragma once

#include <QWidget>

namespace lumora {

// The overlay scroll view's document: an empty area whose size is the scroll range.
class LMPlaceholderView : public QWidget {
    Q_OBJECT

public:
    explicit LMPlaceholderView(QWidget* parent = nullptr);
    bool isFlipped() const { return true; }
};

} // namespace lumora
