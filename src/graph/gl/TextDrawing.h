#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace lumora {

// Line-break modes and alignments as callers pass them.
enum LineBreakMode : unsigned { LineBreakByWordWrapping = 0, LineBreakByCharWrapping = 1, LineBreakByClipping = 2 };
enum TextAlignment : unsigned { TextAlignmentLeft = 0, TextAlignmentRight = 1, TextAlignmentCenter = 2 };

// Text measuring and drawing with a font: the size is that of the lines that fit in the
// constraint box (words wrap, a word too long for a line breaks anywhere; clipping mode does
// not wrap), plus one unit of height. Safe on any thread.
class TextDrawing {
public:
    static QSizeF sizeWithFont(const QString& text, const QFont& font, const QSizeF& constraint,
                               unsigned lineBreakMode);
    // Draws the text in the rectangle and answers the size it needs there.
    static QSizeF drawInRect(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font,
                             unsigned lineBreakMode, unsigned alignment);
};

} // namespace lumora
