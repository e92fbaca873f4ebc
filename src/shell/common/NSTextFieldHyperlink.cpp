/*
 * Shows a text as a link and opens its URL on a mouse press. The constructor escapes the link and
 * builds the rich text from it once, so a later setUrl changes what a press opens but not the
 * markup shown.
 */
#include "shell/common/NSTextFieldHyperlink.h"

#include "platform/UrlOpener.h"
#include "shell/common/AttributedStringHyperlink.h"

#include <QMouseEvent>

namespace lumora {

namespace {

// Reserved delimiters keep their meaning; everything else a URL may not hold is escaped.
const QByteArray kKeptInLinks = QByteArrayLiteral("!#$&'()*+,/:;=?@[]~");

} // namespace

NSTextFieldHyperlink::NSTextFieldHyperlink(const QRect& frame, const QColor& color, const QString& text,
                                           const QString& link, QWidget* parent)
    : QLabel(parent)
{
    setGeometry(frame);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // The link is taken as unescaped text: a space becomes %20, and a percent sign, which is not
    // among the kept characters, becomes %25.
    url_ = QUrl::fromEncoded(QUrl::toPercentEncoding(link, kKeptInLinks));
    setTextFormat(Qt::RichText);
    setText(hyperlinkFromString(text, url_));
    setCursor(Qt::PointingHandCursor);
}

void NSTextFieldHyperlink::mousePressEvent(QMouseEvent* event)
{
    UrlOpener::shared().openUrl(url_);
    // The press ends here and does not go on to the parent widget.
    event->accept();
}

} // namespace lumora
