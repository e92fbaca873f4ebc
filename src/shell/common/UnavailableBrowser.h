#pragma once

#include "shell/common/EmbeddedBrowser.h"

class QLabel;

namespace lumora {

// The page shown when the web engine could not be loaded: it says why, and every load fails
// (after the caller has returned, as a real load would).
class UnavailableBrowser : public EmbeddedBrowser {
public:
    UnavailableBrowser(const QString& reason, QWidget* parent);

    void setDelegate(EmbeddedBrowserDelegate* delegate) override { delegate_ = delegate; }
    void load(const QUrl& url) override;
    void setHtml(const QString& html, const QUrl& baseUrl) override;
    void stop() override {}
    QUrl url() const override { return url_; }
    void toPlainText(std::function<void(const QString&)> result) override;
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> result) override;

private:
    void failLater(const QUrl& url);

    QString reason_;
    QUrl url_;
    EmbeddedBrowserDelegate* delegate_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace lumora
