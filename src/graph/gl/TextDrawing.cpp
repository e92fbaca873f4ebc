/*
 * Measures and draws text through one layout routine, so that a measured size agrees with what is
 * drawn in a box of the same size. The text is broken into lines until the box is full; the lines
 * kept are then drawn if there is a painter, and their extent is returned either way.
 */
#include "graph/gl/TextDrawing.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

struct LaidOut {
    QSizeF used;
};

// Lays the text out in the box; with a painter, draws each line that fits.
LaidOut layoutText(QPainter* painter, const QString& text, const QRectF& box, const QFont& font,
                   unsigned lineBreakMode, unsigned alignment)
{
    QString normalized = text;
    // The pair goes first: replaced one by one, its two characters would make two breaks and an
    // empty line between them.
    normalized.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    normalized.replace(QLatin1Char('\n'), QChar::LineSeparator);
    normalized.replace(QLatin1Char('\r'), QChar::LineSeparator);

    QTextLayout layout(normalized, font);
    QTextOption option;
    option.setWrapMode(lineBreakMode == LineBreakByClipping ? QTextOption::ManualWrap
                                                            : (lineBreakMode == LineBreakByCharWrapping
                                                                   ? QTextOption::WrapAnywhere
                                                                   : QTextOption::WrapAtWordBoundaryOrAnywhere));
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    // A box with a negative side counts as empty in that direction.
    const double width = std::max(0.0, box.width());
    const double height = std::max(0.0, box.height());
    double y = 0;
    double usedWidth = 0;
    struct Line {
        QTextLine line;
        double y;
    };
    std::vector<Line> lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The width comes first, since it decides how much text the line takes and so its height
        // and natural width.
        line.setLineWidth(width);
        // A line that does not fit into the box is not laid out, as in a fixed-size container.
        if (y + line.height() > height + 1e-6) {
            break;
        }
        line.setPosition(QPointF(0, y));
        // Without wrapping a line can be wider than the box, so its width is capped at that of the
        // box.
        usedWidth = std::max(usedWidth, std::min(width, line.naturalTextWidth()));
        lines.push_back({line, y});
        y += line.height();
    }
    layout.endLayout();

    if (painter) {
        painter->save();
        painter->setClipRect(box, Qt::IntersectClip);
        for (const Line& l : lines) {
            // Lines are laid out from the left edge and shifted here: in a box 100 wide, a line of
            // 60 moves by 20 when centred and by 40 when set right.
            const double lineWidth = std::min(width, l.line.naturalTextWidth());
            double dx = 0;
            if (alignment == TextAlignmentCenter) {
                dx = (width - lineWidth) / 2.0;
            } else if (alignment == TextAlignmentRight) {
                dx = width - lineWidth;
            }
            l.line.draw(painter, QPointF(box.x() + dx, box.y()));
        }
        painter->restore();
    }
    // Two lines of height 12, the wider 57.3, give 58 x 25; when no line fits the result is 0 x 1.
    return {QSizeF(std::ceil(usedWidth), y + 1.0)};
}

} // namespace

// Alignment only shifts lines and does not change the size, so any value would do here.
QSizeF TextDrawing::sizeWithFont(const QString& text, const QFont& font, const QSizeF& constraint,
                                 unsigned lineBreakMode)
{
    return layoutText(nullptr, text, QRectF(QPointF(0, 0), constraint), font, lineBreakMode, TextAlignmentLeft).used;
}

QSizeF TextDrawing::drawInRect(QPainter& painter, const QString& text, const QRectF& rect, const QFont& font,
                               unsigned lineBreakMode, unsigned alignment)
{
    return layoutText(&painter, text, rect, font, lineBreakMode, alignment).used;
}

} // namespace lumora
