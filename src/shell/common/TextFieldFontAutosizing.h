#pragma once

#include <QFont>
#include <QString>

class QLabel;

namespace lumora {

// The height the text takes, wrapped to the width, in the font (no padding around it).
float textHeightForWidth(const QString& text, const QFont& font, float width);

// Shrinks the label's font one design point at a time until its text fits the label's height,
// never below 8 points (a label already below 8 keeps its font). The new font is the plain face
// of the family: bold or italic does not carry over.
void resizeForFontSize(QLabel* field);

} // namespace lumora
