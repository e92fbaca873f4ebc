#pragma once

#include "shell/common/EmbeddedBrowserDelegate.h"
#include "webservices/youtube/YoutubeVideo.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QToolButton;

namespace lumora {

class EmbeddedBrowser;
class SharingViewController;

// A window that plays one music video in an embedded player and shares it by e-mail, to Twitter
// and to Facebook. The application keeps
// it without opening it: the artist page opens videos in the browser. Closing the window hides
// it and stops the video. Its page loads what the program gives it and whatever the embedded
// player loads on its own; every navigation the listener starts in it (a link, a form, a new
// window) goes to the browser instead, and the page stays as it was.
class YoutubeWindowController : public QWidget, private EmbeddedBrowserDelegate {
    Q_OBJECT
public:
    explicit YoutubeWindowController(QWidget* parent = nullptr);
    ~YoutubeWindowController() override;

    // Centres the window on the main window, size unchanged.
    void centerInMainWindow();
    // Shows the video: the player page with the video playing, and its title.
    void loadYoutubeVideo(const YoutubeVideoPtr& video);
    // Loads an empty page, which stops the playback.
    void windowClosing();

    void onEmail(QObject* sender);
    void onTwitter(QObject* sender);
    void onFacebook(QObject* sender);

    // The player address: "/v/" becomes "/embed/", then the autoplay parameters, after "?" or
    // "&" as the address needs. Empty unless the address is http or https.
    static QString embedSource(const QString& url);
    // The page that holds the player, every attribute value escaped.
    static QString iframePage(const QString& source, int width, int height);
    // The mail draft sharing a video.
    static QUrl emailUrl(const QString& title, const QString& cleanUrl);
    // The texts of a share: the mail body and the Facebook post, and the tweet.
    static QString shareText(const QString& title, const QString& cleanUrl);
    static QString tweetText(const QString& title, const QString& cleanUrl);

    const YoutubeVideoPtr& video() const { return video_; }
    // Whether a navigation of this kind stays in the page.
    static bool staysInPage(Navigation kind);

    // The page, made the first time it is needed: the web engine loads with it.
    EmbeddedBrowser* webView();
    QProgressBar* progressIndicator() const { return progressIndicator_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QToolButton* emailButton() const { return emailButton_; }
    QToolButton* twitterButton() const { return twitterButton_; }
    QToolButton* facebookButton() const { return facebookButton_; }
    SharingViewController* sharingController() const { return sharingController_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void webViewDidFinishLoad(bool ok);
    bool embeddedBrowserShouldNavigate(const QUrl& url, Navigation kind, bool isMainFrame) override;
    void embeddedBrowserWantsWindow(const QUrl& url) override;
    void embeddedBrowserDidFinishLoad(const QUrl& url) override;
    void embeddedBrowserDidFailLoad(const QUrl& url, const QString& error) override;
    void showTitle();
    // Closes the sharing popover when it is shown; answers whether it was.
    bool hideShownSharing();

    YoutubeVideoPtr video_;
    QWidget* stage_ = nullptr;
    EmbeddedBrowser* webView_ = nullptr;
    QProgressBar* progressIndicator_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QToolButton* emailButton_ = nullptr;
    QToolButton* twitterButton_ = nullptr;
    QToolButton* facebookButton_ = nullptr;
    // The sharing popover last opened.
    std::unique_ptr<SharingViewController> sharingController_;
};

} // namespace lumora
