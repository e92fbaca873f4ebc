#include "sharing/SignInPanel.h"

#include "sharing/SignInWebPage.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace lumora {

SignInPanel::SignInPanel(const QString& title, const QStringList& allowedHosts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Dialog)
    // Off the record: the service's cookies and pages stay in memory and go with the panel.
    , profile_(new QWebEngineProfile(this))
    , page_(new SignInWebPage(profile_, allowedHosts, this))
    , view_(new QWebEngineView(this))
{
    setWindowTitle(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_DeleteOnClose, false);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    view_->setPage(page_);
    view_->setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(800, 600);
    setMinimumSize(400, 300);
}

SignInPanel::~SignInPanel()
{
    // The page goes before the profile it was made with.
    view_->setPage(nullptr);
    delete page_;
    page_ = nullptr;
}

void SignInPanel::showPanel()
{
    show();
    raise();
    activateWindow();
}

void SignInPanel::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closing();
}

} // namespace lumora
