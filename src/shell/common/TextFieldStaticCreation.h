#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

class QLabel;
class QWidget;

namespace lumora {

// A read-only label: the frame, the text colour, a clear background, the autoresizing mask
// (see Autoresizing), no focus, the font, no border, not editable. Text starts at the top
// left; callers set the text, wrapping and alignment.
QLabel* initStaticWithFrame(const QRect& frame, const QColor& color, const QFont& font, unsigned autoresizingMask,
                            QWidget* parent = nullptr);

} // namespace lumora
