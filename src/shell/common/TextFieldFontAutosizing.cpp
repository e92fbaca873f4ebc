/*
 * Measures plain text by laying it out in a throwaway QTextDocument and uses that height to step a
 * label's font down until the wrapped text fits, so the label's text and geometry must be set
 * before its font is resized.
 */
#include "shell/common/TextFieldFontAutosizing.h"

#include "shell/common/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>
#include <limits>

namespace lumora {

float textHeightForWidth(const QString& text, const QFont& font, float width)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    document.setTextWidth(width);
    const float height = float(document.documentLayout()->documentSize().height());
    return std::min(height, std::numeric_limits<float>::max());
}

void resizeForFontSize(QLabel* field)
{
    if (field == nullptr) {
        return;
    }
    // Sizes are design points; the small epsilon keeps 13.0 from truncating to 12.
    int size = int(std::floor(Fonts::size(field->font()) + 1e-6));
    QFont font = field->font();
    while (size >= 8) {
        font = QFont(field->font().family());
        Fonts::setSize(font, size);
        const float height = textHeightForWidth(field->text(), font, float(field->width()));
        // The size drops before the fit test, but font already holds the size just measured, so
        // the break keeps the one that fits. When none fits, the last one tried, 8 points, stays.
        --size;
        if (float(field->height()) >= height) {
            break;
        }
    }
    field->setFont(font);
}

} // namespace lumora
