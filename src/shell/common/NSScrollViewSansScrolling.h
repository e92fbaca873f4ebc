#pragma once

#include <QScrollArea>

namespace lumora {

// A scroll area that leaves the wheel to the view around it (a list inside a scrolling page
// scrolls the page).
class NSScrollViewSansScrolling : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace lumora
