/*
 * Adapts Qt WebEngine to the embedded browser interface: calls go to one page shown in one view,
 * and the page's loading signal becomes calls to the delegate. The profile is either a fresh one
 * owned by this object or the shared default one. The delegate is looked up at the time of each
 * event, so replacing it affects later events only.
 */
#include "shell/common/webengine/WebEngineBrowser.h"

#include "shell/common/webengine/WebEngineBrowserPage.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace lumora {

WebEngineBrowser::WebEngineBrowser(const Options& options, QWidget* parent)
    : EmbeddedBrowser(parent)
    , profile_(options.keepsNothing ? new QWebEngineProfile(this) : QWebEngineProfile::defaultProfile())
    , view_(new QWebEngineView(this))
{
    if (options.keepsNothing) {
        // Off the record already; nothing of the page reaches the disk either way.
        profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    }
    // The page gets a way to ask for the current delegate, because none has been set yet at this
    // point.
    page_ = new WebEngineBrowserPage(profile_, [this] { return delegate_; }, this);
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, options.scriptsMayOpenWindows);
    page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    view_->setPage(page_);
    connect(page_, &QWebEnginePage::loadingChanged, this, &WebEngineBrowser::loadingChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
}

WebEngineBrowser::~WebEngineBrowser()
{
    // The page goes before the profile it was made with, and tells no one as it goes.
    delegate_ = nullptr;
    page_->disconnect(this);
    view_->setPage(nullptr);
    // Left to Qt, children would be destroyed in the order they were added, and a profile of our
    // own was added before the page.
    delete page_;
    page_ = nullptr;
}

void WebEngineBrowser::load(const QUrl& url)
{
    page_->load(url);
}

void WebEngineBrowser::setHtml(const QString& html, const QUrl& baseUrl)
{
    page_->setHtml(html, baseUrl);
}

void WebEngineBrowser::stop()
{
    page_->triggerAction(QWebEnginePage::Stop);
}

QUrl WebEngineBrowser::url() const
{
    return page_->url();
}

void WebEngineBrowser::toPlainText(std::function<void(const QString&)> result)
{
    // The engine answers later, and the guard drops the answer if this browser has been destroyed
    // by then.
    QPointer<WebEngineBrowser> self(this);
    page_->toPlainText([self, result = std::move(result)](const QString& text) {
        if (self) {
            result(text);
        }
    });
}

void WebEngineBrowser::runJavaScript(const QString& script, std::function<void(const QVariant&)> result)
{
    if (!result) {
        page_->runJavaScript(script);
        return;
    }
    QPointer<WebEngineBrowser> self(this);
    page_->runJavaScript(script, [self, result = std::move(result)](const QVariant& value) {
        if (self) {
            result(value);
        }
    });
}

void WebEngineBrowser::loadingChanged(const QWebEngineLoadingInfo& info)
{
    if (!delegate_) {
        return;
    }
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // The engine can report success for showing its own error page; to the delegate that is a
        // failed load.
        if (info.isErrorPage()) {
            delegate_->embeddedBrowserDidFailLoad(info.url(), info.errorString());
        } else {
            delegate_->embeddedBrowserDidFinishLoad(info.url());
        }
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        delegate_->embeddedBrowserDidFailLoad(info.url(), info.errorString());
        return;
    case QWebEngineLoadingInfo::LoadStartedStatus:
    // A stopped load is reported neither as finished nor as failed, so the delegate cannot count
    // on one closing call for each load.
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return;
    }
}

} // namespace lumora
