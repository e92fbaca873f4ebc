/*
 * Carries one share from the prepared text to the posted update. The constructor builds the
 * widgets, makes the client of one service only and puts up the popover. onShare raises the
 * overlay and starts that client, whose answers come back through the private delegate methods.
 * Twitter takes text and picture in a single call, while Facebook is first asked for a token and
 * gets its request from tokenResult. No flag records that a post is under way: isWaiting reads it
 * from the overlay, so a report that ends a post has to lower the overlay.
 */
#include "sharing/SharingViewController.h"

#include "platform/AlertPresenter.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "sharing/SharingTextView.h"
#include "sharing/SignInPanel.h"
#include "sharing/facebook/FacebookGraphClient.h"
#include "sharing/twitter/PXTwitterViewController.h"
#include "shell/common/ColoredView.h"
#include "shell/common/Fonts.h"
#include "shell/common/LMOSDetection.h"
#include "shell/common/LimitedTextFieldFormatter.h"
#include "shell/common/Popover.h"
#include "shell/common/ProgressSpinner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace lumora {

namespace {

// The padding applies on both sides, so the content is 360 - 2 * 12 = 336 pixels wide; the picture
// is scaled into that width and a height of 130.
constexpr int kWidth = 360;
constexpr int kPadding = 12;
constexpr int kTextHeight = 110;
constexpr int kPictureHeight = 130;

} // namespace

std::unique_ptr<SharingViewController> SharingViewController::initWithTwitterShare(const QString& text, const QImage& image, QWidget* sender)
{
    return std::make_unique<SharingViewController>(Service::Twitter, text, image, sender);
}

std::unique_ptr<SharingViewController> SharingViewController::initWithFacebookShare(const QString& text, const QImage& image, QWidget* sender)
{
    return std::make_unique<SharingViewController>(Service::Facebook, text, image, sender);
}

// The order matters: buildView makes the text view and the buttons that the service branch
// configures, and layoutView fixes the size before the popover is made around the view. buildView
// already reads service_ and image_, so both have to be set in the initializer list.
SharingViewController::SharingViewController(Service service, const QString& text, const QImage& image, QWidget* sender)
    : service_(service)
    , image_(image)
    , view_(std::make_unique<QWidget>())
{
    buildView(text);
    // The formatter is a QObject child of the controller. Members are destroyed before QObject
    // deletes the children, so the formatter outlives the text view that points to it.
    formatter_ = new LimitedTextFieldFormatter(this);
    textView_->setFormatter(formatter_);
    if (service_ == Service::Twitter) {
        twitter_ = std::make_unique<PXTwitterViewController>(BuildSettings::value(settings::TwitterConsumerKey),
                                                             BuildSettings::value(settings::TwitterConsumerSecret),
                                                             BuildSettings::value(settings::TwitpicApiKey),
                                                             static_cast<PXTwitterViewControllerDelegate*>(this));
        // A picture costs 30 characters of the text: 140 are allowed without one, 110 with one.
        formatter_->setMaximumLength(image_.isNull() ? kTwitterLimit : kTwitterLimitWithPicture);
        logoutButton_->setVisible(PXTwitterViewController::hasStoredCredentials());
    } else {
        facebook_ = std::make_unique<FacebookGraphClient>(BuildSettings::value(settings::FacebookAppId),
                                                          static_cast<FacebookGraphClientDelegate*>(this));
        // The largest int serves as "no limit", so the text view needs no special case for
        // Facebook.
        formatter_->setMaximumLength(std::numeric_limits<int>::max());
        logoutButton_->setVisible(false);
        // The answer about the token arrives through a callback, so the button starts hidden and
        // is shown only if a token turns up. The QPointer turns null when the button is destroyed,
        // which makes a late answer do nothing.
        QPointer<QPushButton> button(logoutButton_);
        FacebookGraphClient::hasCachedToken(this, [button](bool cached) {
            if (button) {
                button->setVisible(cached);
            }
        });
    }
    layoutView();
    popover_ = std::make_unique<Popover>(view_.get(), sender, Popover::EdgeBelow, true);
    textView_->setFocus();
}

SharingViewController::~SharingViewController()
{
    // Destroys the popover while the view and the clients still exist, before the members go down
    // in reverse order of declaration.
    popover_.reset();
}

// Creates the widgets and connects the buttons but sets no final geometry; layoutView does that
// once the service branch has decided about the Log Out button. The background and the overlay are
// siblings inside view_, so the overlay can cover the whole content without being part of its
// layout.
void SharingViewController::buildView(const QString& text)
{
    view_->setAccessibleName(service_ == Service::Twitter ? QStringLiteral("Share on Twitter") : QStringLiteral("Share on Facebook"));
    backgroundView_ = new ColoredView(view_.get());
    backgroundView_->setBackgroundColor(Qt::white);

    titleLabel_ = new QLabel(service_ == Service::Twitter ? QStringLiteral("Share on Twitter") : QStringLiteral("Share on Facebook"),
                             backgroundView_);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setFont(Fonts::boldSystemFont(13));
    QPalette dark = titleLabel_->palette();
    dark.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
    titleLabel_->setPalette(dark);

    textView_ = new SharingTextView(backgroundView_);
    textView_->setFont(Fonts::font(QStringLiteral("Helvetica"), 14));
    // Text set from code passes through none of the input events that the text view overrides, and
    // no formatter is attached yet, so a prepared text of any length goes in whole.
    textView_->setPlainText(text);
    QPalette field = textView_->palette();
    field.setColor(QPalette::Base, Qt::white);
    field.setColor(QPalette::Text, Qt::black);
    textView_->setPalette(field);
    textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #c8c8c8; border-radius: 4px; }"
                                            "QPlainTextEdit:focus { border: 1px solid #3b7bd4; }"));
    // textCursor() returns a copy, so moving it has no effect until it is set back. The caret ends
    // up behind the prepared text, ready for additions.
    QTextCursor caret = textView_->textCursor();
    caret.movePosition(QTextCursor::End);
    textView_->setTextCursor(caret);

    imageView_ = new QLabel(backgroundView_);
    imageView_->setAlignment(Qt::AlignCenter);
    imageView_->setAccessibleName(QStringLiteral("Picture"));
    if (!image_.isNull()) {
        // Only the preview is scaled; image_ keeps its full size for the post. The picture fits
        // into 336 x 130 with its proportions kept: 1000 x 500 becomes 260 x 130, and a small 100
        // x 50 is enlarged to the same size.
        const QImage shown = image_.scaled(kWidth - 2 * kPadding, kPictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        imageView_->setPixmap(QPixmap::fromImage(shown));
    }
    // A hidden widget takes no room in the layout, so a share without a picture gets a lower
    // popover.
    imageView_->setVisible(!image_.isNull());

    logoutButton_ = new QPushButton(QStringLiteral("Log Out"), backgroundView_);
    logoutButton_->setAccessibleName(QStringLiteral("Log Out"));
    shareButton_ = new QPushButton(QStringLiteral("Share"), backgroundView_);
    shareButton_->setAccessibleName(QStringLiteral("Share"));
    shareButton_->setDefault(true);
    connect(shareButton_, &QPushButton::clicked, this, &SharingViewController::onShare);
    connect(logoutButton_, &QPushButton::clicked, this, &SharingViewController::onLogout);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(logoutButton_);
    // The stretch keeps Share at the right edge even while Log Out is hidden.
    buttons->addStretch(1);
    buttons->addWidget(shareButton_);
    auto* layout = new QVBoxLayout(backgroundView_);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(8);
    layout->addWidget(titleLabel_);
    layout->addWidget(textView_);
    layout->addWidget(imageView_);
    layout->addLayout(buttons);
    textView_->setFixedHeight(kTextHeight);
    // Tab goes from the text to Share and then to Log Out, although Log Out stands to the left of
    // Share.
    QWidget::setTabOrder(textView_, shareButton_);
    QWidget::setTabOrder(shareButton_, logoutButton_);

    // Made after the background and therefore stacked above it. It has to start hidden, because a
    // visible overlay means that a post is running.
    loadingView_ = new ColoredView(view_.get());
    loadingView_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.8));
    loadingView_->setAccessibleName(QStringLiteral("Posting"));
    progressIndicator_ = new ProgressSpinner(loadingView_);
    progressIndicator_->setColor(Qt::white);
    progressIndicator_->resize(32, 32);
    loadingView_->hide();
}

void SharingViewController::layoutView()
{
    // heightForWidth() gives -1 when nothing in the layout depends on its width; the size hint
    // supplies the height then.
    const int height = backgroundView_->layout()->heightForWidth(kWidth) > 0 ? backgroundView_->layout()->heightForWidth(kWidth)
                                                                             : backgroundView_->layout()->sizeHint().height();
    view_->resize(kWidth, height);
    backgroundView_->setGeometry(view_->rect());
    loadingView_->setGeometry(view_->rect());
    // Centers the spinner by hand, as the overlay has no layout: at 32 pixels wide its left edge
    // is at (360 - 32) / 2 = 164.
    progressIndicator_->move((kWidth - progressIndicator_->width()) / 2, (height - progressIndicator_->height()) / 2);
}

bool SharingViewController::isShown() const
{
    return popover_ != nullptr && popover_->isShown();
}

void SharingViewController::hide()
{
    if (popover_) {
        popover_->hide();
    }
}

bool SharingViewController::isWaiting() const
{
    // isHidden() tells whether the overlay itself was hidden, whatever its parents do. isVisible()
    // would also turn false when the popover is off the screen, and a running post would look
    // finished.
    return !loadingView_->isHidden();
}

void SharingViewController::showOverlay()
{
    loadingView_->show();
    loadingView_->raise();
    progressIndicator_->startAnimation();
    // The sign-in windows and alerts take the keyboard while a post waits: the popover stays.
    if (popover_) {
        popover_->setAutohide(false);
    }
}

// Undoes showOverlay, including the autohide setting; without that the popover would no longer
// close by itself after a failed post.
void SharingViewController::hideOverlay()
{
    progressIndicator_->stopAnimation();
    loadingView_->hide();
    if (popover_) {
        popover_->setAutohide(true);
    }
}

// The overlay goes first, so isWaiting() is already false when the alert appears and Share can be
// used again with the text still there.
void SharingViewController::fail(const QString& message)
{
    hideOverlay();
    AlertPresenter::shared().present(Alert{message, {}, {}, {}});
}

// The signal comes last, so a listener finds the overlay down and the popover hidden.
void SharingViewController::closeAfterSuccess()
{
    hideOverlay();
    hide();
    emit shared();
}

void SharingViewController::onShare()
{
    // A second click during a post is dropped, so the same text is not sent twice.
    if (isWaiting()) {
        return;
    }
    showOverlay();
    if (service_ == Service::Twitter) {
        twitter_->postUpdate(textView_->toPlainText(), image_);
    } else {
        // Only the permission is asked for here. The text stays in the view and is read in
        // tokenResult.
        facebook_->getAccessTokenForPermissions({QStringLiteral("publish_stream")}, true);
    }
}

// Forgets the sign-in of this popover's service only. The Twitter call is static and works without
// the client object; the button hides at once, without waiting for a report.
void SharingViewController::onLogout()
{
    if (service_ == Service::Facebook) {
        facebook_->invalidateCachedToken();
    } else {
        PXTwitterViewController::signout();
    }
    logoutButton_->hide();
}

void SharingViewController::twitterFailedAuthorization()
{
    fail(FailureAlert);
}

void SharingViewController::twitterFailed()
{
    fail(FailureAlert);
}

void SharingViewController::twitterSucceeded()
{
    // Asked again because the post may have included a sign-in, whose credentials may or may not
    // have been stored.
    logoutButton_->setVisible(PXTwitterViewController::hasStoredCredentials());
    closeAfterSuccess();
}

// Ends the share quietly: no alert appears and shared() is not emitted, since nothing is known to
// have been posted.
void SharingViewController::twitterWindowDismissed()
{
    hideOverlay();
    hide();
}

// A notice, not an end: the overlay stays up because the post goes on, and a later report finishes
// it.
void SharingViewController::twitterCredentialsNotKept()
{
    AlertPresenter::shared().present(Alert{NotKeptAlert,
        QStringLiteral("This desktop offers no secret store to keep it in. The post goes out now; the next one asks you to sign in again."),
        {}, {}});
}

void SharingViewController::tokenResult(const QVariantMap& result)
{
    // A result without "valid" reads as false and so counts as a failed verification.
    if (!result.value(QStringLiteral("valid")).toBool()) {
        fail(VerifyAlert);
        return;
    }
    QVariantMap parameters{{QStringLiteral("message"), textView_->toPlainText()}};
    // Without a picture the text goes to the feed; with one, both go to the photos as a single
    // request.
    if (image_.isNull()) {
        facebook_->sendPostRequest(QStringLiteral("me/feed"), parameters);
    } else {
        parameters.insert(QStringLiteral("picture"), image_);
        facebook_->sendPostRequest(QStringLiteral("me/photos"), parameters);
    }
}

// A good status alone is not enough: the reply must also be a JSON object with an id, either a
// non-empty string or a number. Status 200 with {"id":"12"} counts as posted; 200 with {"id":""},
// with no id or with a body that is not JSON fails. A missing status reads as 0 and fails too.
void SharingViewController::requestResult(const QVariantMap& result)
{
    const int status = result.value(QStringLiteral("status")).toInt();
    const QJsonDocument reply = QJsonDocument::fromJson(result.value(QStringLiteral("result")).toString().toUtf8());
    const QJsonValue identifier = reply.object().value(u"id");
    const bool posted = status >= 200 && status < 300 && reply.isObject()
        && ((identifier.isString() && !identifier.toString().isEmpty()) || identifier.isDouble());
    if (posted) {
        logoutButton_->show();
        closeAfterSuccess();
    } else {
        fail(FailureAlert);
    }
}

void SharingViewController::willShowLoginWindow()
{
    if (facebook_ && facebook_->loginWindow()) {
        // A duration of 0 keeps the desktop's attention mark on the window until it becomes
        // active.
        QApplication::alert(facebook_->loginWindow(), 0);
    }
}

void SharingViewController::didDismissLoginWindow(bool cancelled)
{
    // A cancelled sign-in closes the popover too, except where isSnowLeopard() answers true.
    // isShown() leaves a popover alone that has already gone.
    if (cancelled && !LMOSDetection::isSnowLeopard() && isShown()) {
        hide();
    }
}

} // namespace lumora
