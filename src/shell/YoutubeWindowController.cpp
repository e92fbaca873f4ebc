/*
 * Plays one video in a window of its own and offers to share it. loadYoutubeVideo keeps the video,
 * wraps its address in a small iframe page and hands that to an embedded browser made on first
 * use. The browser reports back through the delegate methods, which hide the spinner and send the
 * listener's own navigations to the desktop's browser. The title and the share buttons read the
 * same video_, so they follow whatever was loaded last. Closing the window blanks the page but
 * keeps the browser for the next video.
 */
#include "shell/YoutubeWindowController.h"

#include "foundation/strings/LMObjectAdditions.h"
#include "foundation/strings/LMStringAdditions.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "platform/Log.h"
#include "platform/UrlOpener.h"
#include "sharing/SharingViewController.h"
#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"
#include "shell/PanelStyle.h"
#include "shell/common/EmbeddedBrowser.h"
#include "shell/common/EmbeddedBrowserModule.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

// The parent owns the button. The longer accessible text doubles as the tool tip, since the
// visible text names only the service.
QToolButton* makeShareButton(const QString& text, const QString& name, const QString& accessible, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(name);
    button->setToolTip(accessible);
    button->setAccessibleName(accessible);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

YoutubeWindowController::YoutubeWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("videoWindow"));
    setWindowTitle(tr("Video"));
    setStyleSheet(PanelStyle::darkWindowStyleSheet());
    // A QWidget subclass does not paint a style sheet's background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(480, 360);
    resize(680, 500);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("videoTitle"));
    // Titles come from outside, so markup in them is shown as typed instead of being interpreted.
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setContentsMargins(16, 12, 16, 12);
    // Without an explicit minimum, the label would ask for the full width of its text and a long
    // title would keep the window from shrinking.
    titleLabel_->setMinimumWidth(1);
    column->addWidget(titleLabel_);

    stage_ = new QWidget(this);
    auto* stage = stage_;
    auto* stageLayout = new QGridLayout(stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    progressIndicator_ = new QProgressBar(stage);
    progressIndicator_->setObjectName(QStringLiteral("videoSpinner"));
    progressIndicator_->setAccessibleName(tr("Loading the video"));
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    progressIndicator_->setRange(0, 0);
    progressIndicator_->setTextVisible(false);
    progressIndicator_->setFixedSize(120, 6);
    progressIndicator_->hide();
    // The web view later goes into this same grid cell, so the two overlap.
    stageLayout->addWidget(progressIndicator_, 0, 0, Qt::AlignCenter);
    column->addWidget(stage, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("panelBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->addStretch(1);
    emailButton_ = makeShareButton(tr("E-mail"), QStringLiteral("videoEmailButton"), tr("Share the video by e-mail"), bar);
    twitterButton_ = makeShareButton(tr("Tweet"), QStringLiteral("videoTwitterButton"), tr("Share the video on Twitter"), bar);
    facebookButton_ = makeShareButton(tr("Facebook"), QStringLiteral("videoFacebookButton"), tr("Share the video on Facebook"), bar);
    for (QToolButton* button : {emailButton_, twitterButton_, facebookButton_}) {
        row->addWidget(button);
    }
    column->addWidget(bar);

    // Each button passes itself as the sender, which becomes the widget its sharing popover points
    // at.
    connect(emailButton_, &QToolButton::clicked, this, [this] { onEmail(emailButton_); });
    connect(twitterButton_, &QToolButton::clicked, this, [this] { onTwitter(twitterButton_); });
    connect(facebookButton_, &QToolButton::clicked, this, [this] { onFacebook(facebookButton_); });
}

YoutubeWindowController::~YoutubeWindowController()
{
    // The popover goes first, while the button it points at still exists. The browser is a child
    // of the stage and outlives this destructor's body, so its delegate is cleared to keep late
    // callbacks from reaching a half-destroyed window.
    sharingController_.reset();
    video_.reset();
    if (webView_) {
        webView_->setDelegate(nullptr);
    }
}

// Makes the browser on the first call and returns the same one afterwards. Code that must not
// create it, such as windowClosing, tests webView_ directly.
EmbeddedBrowser* YoutubeWindowController::webView()
{
    if (!webView_) {
        webView_ = EmbeddedBrowserModule::makeBrowser({}, stage_);
        webView_->setObjectName(QStringLiteral("videoWebView"));
        webView_->setAccessibleName(tr("Video player"));
        webView_->setDelegate(this);
        // The cast relies on the constructor having given the stage a QGridLayout; changing that
        // layout means changing this line.
        auto* stageLayout = static_cast<QGridLayout*>(stage_->layout());
        stageLayout->addWidget(webView_, 0, 0);
        // The player page is sized from the view as soon as it is made, before the layout's turn.
        webView_->setGeometry(stage_->contentsRect());
        // The spinner shows over the page.
        progressIndicator_->raise();
    }
    return webView_;
}

bool YoutubeWindowController::staysInPage(Navigation kind)
{
    switch (kind) {
    case Navigation::Program:  // the program's own loads
    case Navigation::Page:     // what the page and the player load by themselves
    case Navigation::Redirect: // a redirect of one of those
        return true;
    case Navigation::Link:
    case Navigation::Form:
    case Navigation::History:
    case Navigation::Reload:
        return false;
    }
    // Reached only by a value outside the listed kinds, which is treated like a link and leaves
    // the page.
    return false;
}

bool YoutubeWindowController::embeddedBrowserShouldNavigate(const QUrl& url, Navigation kind, bool /*isMainFrame*/)
{
    if (staysInPage(kind)) {
        return true;
    }
    // Only web addresses go to the browser: a page cannot make the desktop open a file or a
    // custom scheme.
    UrlOpener::shared().openUrlFromReply(url);
    return false;
}

void YoutubeWindowController::embeddedBrowserWantsWindow(const QUrl& url)
{
    // No second window is made here; the address goes the same way as a clicked link.
    UrlOpener::shared().openUrlFromReply(url);
}

void YoutubeWindowController::embeddedBrowserDidFinishLoad(const QUrl& /*url*/)
{
    webViewDidFinishLoad(true);
}

void YoutubeWindowController::embeddedBrowserDidFailLoad(const QUrl& /*url*/, const QString& /*error*/)
{
    webViewDidFinishLoad(false);
}

void YoutubeWindowController::centerInMainWindow()
{
    const LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
    const QWidget* main = delegate ? delegate->window() : nullptr;
    // Without a main window the video window stays where it is.
    if (!main) {
        return;
    }
    const QRect frame = main->frameGeometry();
    // With a main window at x 100 that is 1000 wide and this one 680 wide, the new x is 100 + 500
    // - 340 = 260.
    move(frame.x() + frame.width() / 2 - width() / 2, frame.y() + frame.height() / 2 - height() / 2);
    update();
}

// Returns an empty string for anything but a web address, which loadYoutubeVideo takes as nothing
// to play. A path ending in "/v/abc?x=1" becomes "/embed/abc?x=1&autoplay=1&hd=1"; without a query
// the parameters start with "?" instead.
QString YoutubeWindowController::embedSource(const QString& url)
{
    const QUrl parsed(url);
    if (!UrlOpener::isWebUrl(parsed)) {
        return {};
    }
    QString source = url;
    source.replace(QStringLiteral("/v/"), QStringLiteral("/embed/"));
    source += source.contains(QLatin1Char('?')) ? QStringLiteral("&autoplay=1&hd=1") : QStringLiteral("?autoplay=1&hd=1");
    return source;
}

QString YoutubeWindowController::iframePage(const QString& source, int width, int height)
{
    // The source is inserted last because it may hold escapes such as "%2F", which a later arg()
    // call would take for a place marker. It is converted to HTML text as it sits inside a quoted
    // attribute. The iframe's class is what resizeEvent's script searches for, so both must change
    // together.
    return QStringLiteral("<body style='border:0;margin:0;padding:0'><iframe class=\"youtube-player\" type=\"text/html\" "
                          "width=\"%1\" height=\"%2\" src=\"%3\" frameborder=\"0\"></body>")
        .arg(width)
        .arg(height)
        .arg(stringAsHTMLText(source));
}

void YoutubeWindowController::loadYoutubeVideo(const YoutubeVideoPtr& video)
{
    centerInMainWindow();
    video_ = video;
    // A null video still clears video_, after which the share buttons open nothing.
    if (!video_) {
        return;
    }
    const QString source = embedSource(video_->url());
    if (source.isEmpty()) {
        LMLog(QStringLiteral("The video %1 has no web address to play from").arg(video_->title()));
        progressIndicator_->hide();
        // An empty page replaces whatever was loaded, so an earlier video does not play on under
        // the new title.
        webView()->setHtml(QStringLiteral("<body></body>"), QUrl(BuildSettings::value(settings::ProductWebUrl)));
        showTitle();
        return;
    }
    // Shown before the page is handed over, so that the end of the load, whenever it is reported,
    // comes after this and hides it.
    progressIndicator_->show();
    // The browser has to exist before its size is read, because the iframe is written with fixed
    // pixel dimensions.
    EmbeddedBrowser* view = webView();
    const QString page = iframePage(source, view->width(), view->height());
    view->setHtml(page, QUrl(BuildSettings::value(settings::YoutubeWebUrl)));
    showTitle();
}

void YoutubeWindowController::webViewDidFinishLoad(bool)
{
    // Success and failure end alike, and the blank pages pass through here too; hiding a hidden
    // spinner does nothing.
    progressIndicator_->hide();
}

void YoutubeWindowController::windowClosing()
{
    // A window closed before anything was loaded has no player to stop, and none is created for
    // it.
    if (!webView_) {
        return;
    }
    webView_->setHtml(QStringLiteral("<body></body>"), QUrl(BuildSettings::value(settings::ProductWebUrl)));
}

void YoutubeWindowController::closeEvent(QCloseEvent* event)
{
    // A popover would point at a window that is gone.
    hideShownSharing();
    windowClosing();
    QWidget::closeEvent(event);
}

void YoutubeWindowController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The elided title depends on the label's width, so it is worked out anew for each size.
    showTitle();
    // The player is sized when its page loads; it follows the window from then on. The layout
    // has already given the web view its new size.
    if (video_ && webView_) {
        // The blank page has no iframe; the script's if(f) then leaves it alone.
        webView_->runJavaScript(QStringLiteral("(function(){var f=document.querySelector('iframe.youtube-player');"
                                            "if(f){f.width='%1';f.height='%2';}})()")
                                 .arg(webView_->width())
                                 .arg(webView_->height()));
    }
}

void YoutubeWindowController::showTitle()
{
    const QString title = video_ ? video_->title() : QString();
    // A label 680 wide with margins of 16 on both sides leaves 648 for the text. The lower bound
    // of 1 covers a label narrower than its margins.
    const int room = std::max(1, titleLabel_->width() - titleLabel_->contentsMargins().left() - titleLabel_->contentsMargins().right());
    // Elides from the video's full title, not from the label's shortened text, so widening the
    // window brings the words back.
    titleLabel_->setText(titleLabel_->fontMetrics().elidedText(title, Qt::ElideRight, room));
    titleLabel_->setToolTip(title);
}

QUrl YoutubeWindowController::emailUrl(const QString& title, const QString& cleanUrl)
{
    const QString subject = QStringLiteral("\u266B I'm watching %1 via the Lumora app.").arg(title);
    const QString body = shareText(title, cleanUrl);
    // The subject and body are encoded separately, so an "&" in a title cannot begin a new mail
    // field. Both go into one arg() call since their escapes, such as "%20", would look like place
    // markers to a second one. fromEncoded then takes the text as already encoded.
    return QUrl::fromEncoded(QStringLiteral("mailto:?%1&%2")
                                 .arg(QStringLiteral("SUBJECT=") + urlencodedString(subject), QStringLiteral("BODY=") + urlencodedString(body))
                                 .toUtf8());
}

void YoutubeWindowController::onEmail(QObject*)
{
    if (!video_) {
        return;
    }
    UrlOpener::shared().openUrl(emailUrl(video_->title(), video_->cleanUrl()));
}

QString YoutubeWindowController::shareText(const QString& title, const QString& cleanUrl)
{
    // The product address is appended after arg() has run, so a percent sign in it is never read
    // as a marker.
    return QStringLiteral("\u266B I'm watching %1 (%2) via the Lumora app on my Mac ").arg(title, cleanUrl)
        + BuildSettings::value(settings::ProductWebUrl);
}

QString YoutubeWindowController::tweetText(const QString& title, const QString& cleanUrl)
{
    return QStringLiteral("\u266B I'm watching %1 (%2) on my Mac via @lumora").arg(title, cleanUrl);
}

// Tells whether a popover was actually open and has been closed. The hidden controller stays until
// the next share replaces it or the window is destroyed.
bool YoutubeWindowController::hideShownSharing()
{
    if (sharingController_ && sharingController_->isShown()) {
        sharingController_->hide();
        return true;
    }
    return false;
}

void YoutubeWindowController::onTwitter(QObject* sender)
{
    // The button toggles: a second press closes the popover it opened.
    if (hideShownSharing() || !video_) {
        return;
    }
    sharingController_ = SharingViewController::initWithTwitterShare(tweetText(video_->title(), video_->cleanUrl()), QImage(),
                                                                     qobject_cast<QWidget*>(sender));
}

void YoutubeWindowController::onFacebook(QObject* sender)
{
    if (hideShownSharing() || !video_) {
        return;
    }
    // Uses the same text as the e-mail body, product address included, unlike the tweet.
    sharingController_ = SharingViewController::initWithFacebookShare(shareText(video_->title(), video_->cleanUrl()), QImage(),
                                                                      qobject_cast<QWidget*>(sender));
}

} // namespace lumora
