/*
 * Shows as much of a text as the label's width allows and keeps the whole in fullText_, so that
 * elide can cut it afresh after a new text, a resize or a font or style change.
 */
#include "shell/ElidingLabel.h"

#include "shell/common/PlainTextToolTip.h"

#include <QEvent>
#include <QFontMetrics>

namespace lumora {

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Ignored lets a layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidingLabel::setFullText(const QString& text)
{
    fullText_ = text;
    elide();
}

QSize ElidingLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        elide();
    }
}

void ElidingLabel::elide()
{
    const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, std::max(0, contentsRect().width()));
    // A new text asks for a new layout, which can resize the label and lead back here.
    if (shown != text()) {
        setText(shown);
    }
    const QString tip = shown == fullText_ ? QString() : plainTextToolTip(fullText_);
    if (tip != toolTip()) {
        setToolTip(tip);
    }
}

} // namespace lumora
