#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;

namespace lumora {

class SubscribeViewController;

// The About window: the product's web site, Facebook and Twitter pages, a feedback mail, the
// store pages of this application's editions and of the makers' other applications, and the
// newsletter sign-up. It is made once; closing it hides it.
class AboutViewController : public QObject {
    Q_OBJECT
public:
    // The six store pages, in the order of their buttons.
    enum StorePage { MobileEdition, DesktopEdition, OtherApp1, OtherApp2, OtherApp3, OtherApp4 };

    // Makes the window, centred on the main window, and brings it to the front.
    AboutViewController();
    ~AboutViewController() override;

    void awakeFromNib();
    // Centres the window horizontally on the main window; its height and y stay.
    void centerInMainWindow();
    // Rounds the icon's picture to a disc (corner radius 25).
    static void roundImage(QLabel* imageView);

    void onWeb();
    void onLike();
    void onFollow();
    void onFeedback();
    void onStorePage(StorePage page);
    void onSubscribe(QWidget* sender);
    // A small justified grey text at the top of the window.
    void addAttribution(const QString& text);

    // The feedback draft: every part percent-encoded on its own.
    static QUrl feedbackUrl();
    static QString feedbackBody();
    static QUrl storePageUrl(StorePage page);

    QWidget* window() const { return window_; }
    const QList<QLabel*>& iconViews() const { return iconViews_; }
    QPushButton* webButton() const { return webButton_; }
    QPushButton* likeButton() const { return likeButton_; }
    QPushButton* followButton() const { return followButton_; }
    QPushButton* feedbackButton() const { return feedbackButton_; }
    QPushButton* subscribeButton() const { return subscribeButton_; }
    const QList<QPushButton*>& storeButtons() const { return storeButtons_; }
    SubscribeViewController* subscribeController() const { return subscribeController_.get(); }

private:
    void buildWindow();

    // Owned here; the main window may go first and take the window with it.
    QPointer<QWidget> window_;
    QList<QLabel*> iconViews_;
    QPushButton* webButton_ = nullptr;
    QPushButton* likeButton_ = nullptr;
    QPushButton* followButton_ = nullptr;
    QPushButton* feedbackButton_ = nullptr;
    QPushButton* subscribeButton_ = nullptr;
    QList<QPushButton*> storeButtons_;
    // The newsletter popover last opened.
    std::unique_ptr<SubscribeViewController> subscribeController_;
};

} // namespace lumora
