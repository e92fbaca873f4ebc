/*
 * Cuts text to fit a box, on one line or over several, and puts the result on a label. The label's
 * full text goes into its tooltip when the shown text differs. The cut uses the label's size, font
 * and wrapping at the time of the call, so it must be repeated when these change.
 */
#include "shell/common/TextElision.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QTextLayout>

#include <cmath>

namespace lumora {

QString elidedText(const QString& text, const QFont& font, const QSize& box, bool wrap)
{
    const QFontMetricsF metrics(font);
    const qreal width = box.width();
    if (!wrap) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    // A height of 50 with a line spacing of 16 gives 3 lines; a box lower than one line still gets
    // one.
    const int lineCount = std::max(1, int(std::floor(box.height() / metrics.lineSpacing())));
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    qsizetype lastStart = 0;
    bool more = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        // With 3 lines allowed, two are taken as laid out, and everything from the start of the
        // third is elided as one piece.
        if (lines.size() == lineCount - 1) {
            lastStart = line.textStart();
            more = true;
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (more) {
        // The rest goes on the last line, as far as it fits.
        QString rest = text.mid(lastStart);
        rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << metrics.elidedText(rest.trimmed(), Qt::ElideRight, width);
    }
    return lines.join(QLatin1Char('\n'));
}

void setElidedText(QLabel* label, const QString& text)
{
    const QString shown = elidedText(text, label->font(), label->size(), label->wordWrap());
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : plainToolTip(text));
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    // Escaping shows any markup in the text literally, and pre-wrap keeps its line breaks while
    // long lines still wrap.
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace lumora
