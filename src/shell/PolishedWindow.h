#pragma once

#include <QBrush>
#include <QMainWindow>

namespace lumora {

// A main window on a grey, textured title band that carries the program's name; it keeps a
// minimum size of at least 150 x 150 and repaints its band as it is resized.
class PolishedWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PolishedWindow(QWidget* parent = nullptr);
    ~PolishedWindow() override;

    // A pattern as wide as the window and 40 high, with "Lumora Music" in bold Helvetica,
    // 14 points, white at three quarters opacity, starting at half the width less 49.
    QBrush greyBackgroundColor() const;

    void setMinimumSize(const QSize& size);
    void setMinimumSize(int width, int height) { setMinimumSize(QSize(width, height)); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateBackground();
};

} // namespace lumora
