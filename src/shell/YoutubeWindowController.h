#pragma once

#include "webservices/youtube/YoutubeVideo.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;
class QWebEngineView;

namespace lumora {

class YoutubeWebPage;

// A window that plays one music video in an embedded player and shares it by e-mail (and, once
// the sharing popover is part of the program, to Twitter and Facebook). The application keeps
// it without opening it: the artist page opens videos in the browser. Closing the window hides
// it and stops the video.
class YoutubeWindowController : public QWidget {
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

    const YoutubeVideoPtr& video() const { return video_; }
    QWebEngineView* webView() const { return webView_; }
    YoutubeWebPage* page() const { return page_; }
    QProgressBar* progressIndicator() const { return progressIndicator_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QToolButton* emailButton() const { return emailButton_; }
    QToolButton* twitterButton() const { return twitterButton_; }
    QToolButton* facebookButton() const { return facebookButton_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void webViewDidFinishLoad(bool ok);
    void showTitle();

    YoutubeVideoPtr video_;
    QWebEngineView* webView_ = nullptr;
    YoutubeWebPage* page_ = nullptr;
    QProgressBar* progressIndicator_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QToolButton* emailButton_ = nullptr;
    QToolButton* twitterButton_ = nullptr;
    QToolButton* facebookButton_ = nullptr;
};

} // namespace lumora
