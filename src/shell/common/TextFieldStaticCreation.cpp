/*
 * Builds a label set up as static, non-interactive text and returns it; without a parent, the
 * caller owns it.
 */
#include "shell/common/TextFieldStaticCreation.h"

#include "shell/common/Autoresizing.h"

#include <QLabel>

namespace lumora {

QLabel* initStaticWithFrame(const QRect& frame, const QColor& color, const QFont& font, unsigned autoresizingMask,
                            QWidget* parent)
{
    auto* field = new QLabel(parent);
    field->setGeometry(frame);
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    field->setPalette(palette);
    field->setAutoFillBackground(false);
    Autoresizing::setAutoresizingMask(field, autoresizingMask);
    field->setFocusPolicy(Qt::NoFocus);
    field->setFont(font);
    field->setFrameShape(QFrame::NoFrame);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    // QLabel's default format detects rich text by itself, so without this a string that looks
    // like markup would be rendered as such.
    field->setTextFormat(Qt::PlainText);
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return field;
}

} // namespace lumora
