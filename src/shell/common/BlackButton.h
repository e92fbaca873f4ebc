#pragma once

#include <QAbstractButton>

namespace lumora {

// A flat tab button: dark grey, black when selected, white 13-pt title; dims slightly while
// the pointer is over it in the key window.
class BlackButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BlackButton(QWidget* parent = nullptr);
    explicit BlackButton(const QRect& frame, QWidget* parent = nullptr);

    // Starts the hover tracking; the constructors call it.
    void awakeFromNib();

    bool selected() const { return selected_; }
    void setSelected(bool selected);

    double alphaValue() const { return alpha_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void resetCursorRects();
    bool tracking() const;
    void setAlphaValue(double alpha);

    bool selected_ = false;
    bool tracking_ = false;
    double alpha_ = 1.0;
};

} // namespace lumora
