#pragma once

#include <QAbstractButton>

class QGraphicsOpacityEffect;
class QLabel;
class QPainter;

namespace lumora {

class ColoredView;

// The common behaviour of the artist page's thumbnail buttons: a half-transparent black glass
// with a symbol covers the button while the pointer is over it (only while its window is
// active) or while it has the keyboard focus; a press dims the button to 0.8 and hides the
// glass; the release and leaving bring it back to 1.0. The pointing hand shows over it.
class GlassButton : public QAbstractButton {
    Q_OBJECT
public:
    ~GlassButton() override;

    double alphaValue() const { return alpha_; }
    // The whole button, its subviews included, drawn at this opacity.
    virtual void setAlphaValue(double alpha);

    ColoredView* glass() const { return glass_; }
    // The symbol over the glass.
    QLabel* symbolView() const { return symbol_; }
    bool isGlassShown() const;

protected:
    // The glass and its symbol are made by the subclass, after its content, so that they lie
    // above it; the symbol is centred on the glass at the picture's own size.
    explicit GlassButton(const QRectF& frame, QWidget* parent);
    void addGlass(const QString& symbolImage);
    void setGlassShown(bool shown);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Reads the button's picture; called once, from the event loop, after the button was first
    // drawn: a strip shows at once, and pictures of buttons scrolled out of sight are never
    // read until they come into sight.
    virtual void loadPicture() {}
    // The button's own background, under its content.
    virtual void drawBackground(QPainter& painter) = 0;

    // Children show the button's content; the mouse belongs to the button.
    static void letMousePass(QWidget* child);

private:
    ColoredView* glass_ = nullptr; // children: they live as long as the button
    QLabel* symbol_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    double alpha_ = 1.0;
    bool pictureRequested_ = false;
};

} // namespace lumora
