#pragma once

#include <QAbstractButton>

class QLabel;
class QPainterPath;
class QToolButton;

namespace lumora {

// The callout's face: a light bubble whose arrow points up at the button it stands under, one
// text, and a close control in its corner. A click anywhere but on the close control is a
// click of the callout.
class PromoteCalloutView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int ArrowHeight = 10;
    static constexpr int ArrowInset = 15;

    explicit PromoteCalloutView(QWidget* parent = nullptr);
    ~PromoteCalloutView() override;

    QLabel* label() const { return label_; }
    QToolButton* closeButton() const { return closeButton_; }
    // Where the arrow's tip stands, from the left edge.
    void setArrowOffset(int x);
    int arrowOffset() const { return arrowOffset_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPainterPath bubblePath() const;
    // Without a compositor a translucent window shows black: the window is cut to the bubble.
    void updateMask();

    QLabel* label_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    int arrowOffset_ = ArrowInset + 12;
};

} // namespace lumora
