#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QLabel;

namespace lumora {

// Service and store texts in labels of a fixed size: plain text, cut with "…" where it does
// not fit, the whole text in a plain-text tooltip when it was cut.

// The text laid out in lines no wider than the box (words wrapped when wrap is set), as many
// lines as the box's height holds, the last one elided at its end when text is left over.
QString elidedText(const QString& text, const QFont& font, const QSize& box, bool wrap);

// Shows the text in the label at the label's current size and font; the label must show
// plain text.
void setElidedText(QLabel* label, const QString& text);

// A tooltip that shows the text as it is, whatever markup it may look like.
QString plainToolTip(const QString& text);

} // namespace lumora
