#pragma once

#include "shell/common/EmbeddedBrowser.h"

class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

namespace lumora {

class WebEngineBrowserPage;

// An embedded browser over the web engine: one view and its page, with a profile of its own
// when the page must keep nothing.
class WebEngineBrowser : public EmbeddedBrowser {
    Q_OBJECT
public:
    WebEngineBrowser(const Options& options, QWidget* parent);
    ~WebEngineBrowser() override;

    void setDelegate(EmbeddedBrowserDelegate* delegate) override { delegate_ = delegate; }
    void load(const QUrl& url) override;
    void setHtml(const QString& html, const QUrl& baseUrl) override;
    void stop() override;
    QUrl url() const override;
    void toPlainText(std::function<void(const QString&)> result) override;
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> result) override;

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);

    EmbeddedBrowserDelegate* delegate_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    WebEngineBrowserPage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
};

} // namespace lumora
