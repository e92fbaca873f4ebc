#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;
class QWidget;

namespace lumora {

class ColoredView;
class NewsletterClient;
class Popover;
class ProgressSpinner;

// The newsletter popover that About opens: an e-mail address and a Subscribe button. While the
// call runs a translucent overlay with a white spinner covers it; success closes it with a
// thank-you alert, a failure leaves it open with the address and says so.
//
//   subscribeController_ = std::make_unique<SubscribeViewController>(button);
class SubscribeViewController : public QObject {
    Q_OBJECT
public:
    static inline const QString EmptyAddressAlert = QStringLiteral("Please enter a valid email address.");
    static inline const QString SuccessAlert = QStringLiteral("Thanks!\r\n\r\n You have been successfully subscribed.");
    static inline const QString FailureAlert = QStringLiteral("There was an error subscribing.\r\nPlease try again.");

    // initFromSender: makes the popover below the sender and shows it.
    explicit SubscribeViewController(QWidget* sender);
    ~SubscribeViewController() override;

    void subscribe();

    bool isShown() const;
    void hide();

    QWidget* view() const { return view_.get(); }
    QLineEdit* textField() const { return textField_; }
    QPushButton* subscribeButton() const { return subscribeButton_; }
    ColoredView* loadingView() const { return loadingView_; }
    ProgressSpinner* progressIndicator() const { return progressIndicator_; }
    Popover* popover() const { return popover_.get(); }
    NewsletterClient* newsletterClient() const { return newsletterClient_.get(); }

signals:
    void subscribed();

private:
    void succeeded();
    void failed();
    void hideOverlay();

    std::unique_ptr<QWidget> view_;
    QLineEdit* textField_ = nullptr;
    QPushButton* subscribeButton_ = nullptr;
    ColoredView* loadingView_ = nullptr;
    ProgressSpinner* progressIndicator_ = nullptr;
    std::unique_ptr<NewsletterClient> newsletterClient_;
    // Declared after the view so that it goes first: the panel hands the view back.
    std::unique_ptr<Popover> popover_;
};

} // namespace lumora
