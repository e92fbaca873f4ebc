/*
 * Shows a fixed message in place of a page and answers requests through zero-delay timers, so no
 * answer arrives before the call returns. A load records its address and then reports failure with
 * the stored reason; text and script requests yield an empty string and an invalid QVariant. The
 * timers have this object as their context, so destroying it cancels pending answers.
 */
#include "shell/common/UnavailableBrowser.h"

#include "shell/common/EmbeddedBrowserDelegate.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora {

UnavailableBrowser::UnavailableBrowser(const QString& reason, QWidget* parent)
    : EmbeddedBrowser(parent)
    , reason_(reason)
    , message_(new QLabel(tr("Web pages cannot be shown: the web engine did not load."), this))
{
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setToolTip(reason_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
}

void UnavailableBrowser::load(const QUrl& url)
{
    url_ = url;
    failLater(url);
}

void UnavailableBrowser::setHtml(const QString& html, const QUrl& baseUrl)
{
    Q_UNUSED(html);
    url_ = baseUrl;
    failLater(baseUrl);
}

void UnavailableBrowser::toPlainText(std::function<void(const QString&)> result)
{
    QTimer::singleShot(0, this, [result = std::move(result)] { result(QString()); });
}

void UnavailableBrowser::runJavaScript(const QString& script, std::function<void(const QVariant&)> result)
{
    Q_UNUSED(script);
    if (result) {
        QTimer::singleShot(0, this, [result = std::move(result)] { result(QVariant()); });
    }
}

void UnavailableBrowser::failLater(const QUrl& url)
{
    QTimer::singleShot(0, this, [this, url] {
        // The delegate is read when the timer fires, so one set or cleared after the load call is
        // the one that counts.
        if (delegate_) {
            delegate_->embeddedBrowserDidFailLoad(url, reason_);
        }
    });
}

} // namespace lumora
