#include "shell/ElidingLabel.h"

#include <QEvent>
#include <QFontMetrics>

namespace lumora {

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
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
    if (shown != text()) {
        setText(shown);
    }
    // Escaped, so that a name that looks like markup shows as it is.
    const QString tip = shown == fullText_ ? QString() : QStringLiteral("<qt>%1</qt>").arg(fullText_.toHtmlEscaped());
    if (tip != toolTip()) {
        setToolTip(tip);
    }
}

} // namespace lumora
