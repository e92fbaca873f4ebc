#pragma once

#include "sharing/facebook/FacebookGraphClientDelegate.h"
#include "sharing/twitter/PXTwitterViewControllerDelegate.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QWidget;

namespace lumora {

class ColoredView;
class FacebookGraphClient;
class LimitedTextFieldFormatter;
class Popover;
class ProgressSpinner;
class PXTwitterViewController;
class SharingTextView;

// The sharing popover: the listener edits a prepared text and posts it, with a picture when one
// is given, to the microblog or the social network. It shows at once below the sender; its
// opener keeps the controller while it may be shown (a new one for every share). While a post
// is on its way a translucent overlay with a white spinner covers it; it closes itself when the
// post went out and stays, with the text, after a failure alert.
//
//   sharingController_ = SharingViewController::initWithTwitterShare(text, image, button);
class SharingViewController : public QObject, private PXTwitterViewControllerDelegate, private FacebookGraphClientDelegate {
    Q_OBJECT
public:
    enum class Service { Twitter, Facebook };

    static inline const QString FailureAlert = QStringLiteral("Sorry an error occured updating your status.");
    static inline const QString VerifyAlert = QStringLiteral("Sorry, we couldn't verify your account.");
    static inline const QString NotKeptAlert = QStringLiteral("Your Twitter sign-in could not be kept.");
    static constexpr int kTwitterLimit = 140;
    static constexpr int kTwitterLimitWithPicture = 110;

    // The image may be null (nothing is shown or posted then).
    static std::unique_ptr<SharingViewController> initWithTwitterShare(const QString& text, const QImage& image, QWidget* sender);
    static std::unique_ptr<SharingViewController> initWithFacebookShare(const QString& text, const QImage& image, QWidget* sender);
    // The common part of both.
    SharingViewController(Service service, const QString& text, const QImage& image, QWidget* sender);
    ~SharingViewController() override;

    bool isShown() const;
    void hide();

    void onShare();
    void onLogout();

    Service service() const { return service_; }
    bool facebookShare() const { return service_ == Service::Facebook; }
    QWidget* view() const { return view_.get(); }
    SharingTextView* textView() const { return textView_; }
    QPushButton* shareButton() const { return shareButton_; }
    QPushButton* logoutButton() const { return logoutButton_; }
    QLabel* imageView() const { return imageView_; }
    ColoredView* backgroundView() const { return backgroundView_; }
    ColoredView* loadingView() const { return loadingView_; }
    ProgressSpinner* progressIndicator() const { return progressIndicator_; }
    LimitedTextFieldFormatter* formatter() const { return formatter_; }
    Popover* popover() const { return popover_.get(); }
    PXTwitterViewController* twitter() const { return twitter_.get(); }
    FacebookGraphClient* facebook() const { return facebook_.get(); }
    const QImage& image() const { return image_; }
    bool isWaiting() const;

signals:
    // The popover closed itself after a post went out.
    void shared();

private:
    // Microblog reports.
    void twitterFailedAuthorization() override;
    void twitterFailed() override;
    void twitterSucceeded() override;
    void twitterWindowDismissed() override;
    void twitterCredentialsNotKept() override;
    // Social-network reports.
    void tokenResult(const QVariantMap& result) override;
    void requestResult(const QVariantMap& result) override;
    void willShowLoginWindow() override;
    void didDismissLoginWindow(bool cancelled) override;

    void buildView(const QString& text);
    void layoutView();
    void showOverlay();
    void hideOverlay();
    void fail(const QString& message);
    void closeAfterSuccess();

    Service service_;
    QImage image_;
    std::unique_ptr<QWidget> view_;
    ColoredView* backgroundView_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    SharingTextView* textView_ = nullptr;
    QLabel* imageView_ = nullptr;
    QPushButton* logoutButton_ = nullptr;
    QPushButton* shareButton_ = nullptr;
    ColoredView* loadingView_ = nullptr;
    ProgressSpinner* progressIndicator_ = nullptr;
    LimitedTextFieldFormatter* formatter_ = nullptr;
    std::unique_ptr<PXTwitterViewController> twitter_;
    std::unique_ptr<FacebookGraphClient> facebook_;
    // Declared after the view so that it goes first: the panel hands the view back.
    std::unique_ptr<Popover> popover_;
};

} // namespace lumora
