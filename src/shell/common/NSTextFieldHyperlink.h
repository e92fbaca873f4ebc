#pragma once

#include <QColor>
#include <QLabel>
#include <QUrl>

namespace lumora {

// A link label: the text in blue with a single underline, a pointing hand over it, and a press
// opens the URL in the desktop's browser.
class NSTextFieldHyperlink : public QLabel {
    Q_OBJECT
public:
    // initWithFrame:andColor:andText:andLink:. The link text is percent-escaped where a URL
    // may not hold its characters (spaces among them); its delimiters stay.
    NSTextFieldHyperlink(const QRect& frame, const QColor& color, const QString& text, const QString& link,
                         QWidget* parent = nullptr);

    QUrl url() const { return url_; }
    void setUrl(const QUrl& url) { url_ = url; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QUrl url_;
};

} // namespace lumora
