#pragma once

#include <QSlider>

namespace lumora {

// A horizontal slider for a position in a song: a click on the groove puts the knob where the
// pointer is (and a drag goes on from there), as a seek bar does, rather than paging.
class ScrubberSlider : public QSlider {
    Q_OBJECT
public:
    explicit ScrubberSlider(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace lumora
