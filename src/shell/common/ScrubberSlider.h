#pragma once

#include <QSlider>

namespace lumora {

// A horizontal slider for a position in a song, drawn for the dark popovers: a thin groove,
// light up to the knob, a round white knob (ringed while it has the keyboard). A click on the
// groove puts the knob where the pointer is (and a drag goes on from there), as a seek bar
// does, rather than paging.
class ScrubberSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int KnobDiameter = 12;

    explicit ScrubberSlider(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int valueAt(double x) const;
    double knobCentre() const;
};

} // namespace lumora
