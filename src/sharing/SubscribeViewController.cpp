/*
 * Collects an e-mail address in a popover and sends it to the newsletter service. The button and
 * the Return key both lead to subscribe, which raises the overlay and starts the call; one of two
 * callbacks then lowers it through hideOverlay. The overlay also serves as the busy state, so it
 * has to be hidden whenever no call is running.
 */
#include "sharing/SubscribeViewController.h"

#include "platform/AlertPresenter.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"
#include "sharing/newsletter/NewsletterClient.h"
#include "shell/common/ColoredView.h"
#include "shell/common/Fonts.h"
#include "shell/common/Popover.h"
#include "shell/common/ProgressSpinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

namespace {

constexpr int kWidth = 320;
constexpr int kPadding = 12;

} // namespace

SubscribeViewController::SubscribeViewController(QWidget* sender)
    : view_(std::make_unique<QWidget>())
{
    view_->setAccessibleName(QStringLiteral("Newsletter"));
    auto* background = new ColoredView(view_.get());
    background->setBackgroundColor(Qt::white);

    auto* title = new QLabel(QStringLiteral("Subscribe to our newsletter"), background);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Fonts::boldSystemFont(13));
    QPalette dark = title->palette();
    dark.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
    title->setPalette(dark);

    textField_ = new QLineEdit(background);
    textField_->setPlaceholderText(QStringLiteral("Email address"));
    textField_->setAccessibleName(QStringLiteral("Email address"));
    textField_->setFont(Fonts::systemFont(13));
    subscribeButton_ = new QPushButton(QStringLiteral("Subscribe"), background);
    subscribeButton_->setAccessibleName(QStringLiteral("Subscribe"));
    subscribeButton_->setDefault(true);
    connect(subscribeButton_, &QPushButton::clicked, this, &SubscribeViewController::subscribe);
    connect(textField_, &QLineEdit::returnPressed, this, &SubscribeViewController::subscribe);

    auto* row = new QHBoxLayout;
    row->addWidget(textField_, 1);
    row->addWidget(subscribeButton_);
    auto* layout = new QVBoxLayout(background);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addLayout(row);

    // The height comes from the layout alone. The overlay is placed by hand over the same
    // rectangle and does not count towards it.
    const int height = layout->sizeHint().height();
    view_->resize(kWidth, height);
    background->setGeometry(view_->rect());

    loadingView_ = new ColoredView(view_.get());
    loadingView_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.95));
    loadingView_->setAccessibleName(QStringLiteral("Subscribing"));
    loadingView_->setGeometry(view_->rect());
    progressIndicator_ = new ProgressSpinner(loadingView_);
    progressIndicator_->setColor(Qt::white);
    progressIndicator_->resize(24, 24);
    // The overlay has no layout, so the spinner is centered by hand: its left edge is at (320 -
    // 24) / 2 = 148.
    progressIndicator_->move((kWidth - 24) / 2, (height - 24) / 2);
    loadingView_->hide();

    newsletterClient_ = std::make_unique<NewsletterClient>(BuildSettings::value(settings::NewsletterApiKey));
    // Made last, when the view has its size and the client exists, because the listener can
    // subscribe as soon as it shows.
    popover_ = std::make_unique<Popover>(view_.get(), sender, Popover::EdgeBelow, true);
    textField_->setFocus();
}

SubscribeViewController::~SubscribeViewController()
{
    // Destroys the popover while the view it shows still exists.
    popover_.reset();
}

bool SubscribeViewController::isShown() const
{
    return popover_ != nullptr && popover_->isShown();
}

void SubscribeViewController::hide()
{
    if (popover_) {
        popover_->hide();
    }
}

void SubscribeViewController::subscribe()
{
    // Return in the field can arrive during a call just as a click can; both are dropped until the
    // overlay is down.
    if (!loadingView_->isHidden()) {
        return;
    }
    const QString address = textField_->text();
    if (QString(address).remove(u' ').isEmpty()) {
        AlertPresenter::shared().present(Alert{EmptyAddressAlert, {}, {}, {}});
        return;
    }
    progressIndicator_->setColor(Qt::white);
    loadingView_->show();
    loadingView_->raise();
    progressIndicator_->startAnimation();
    // Takes the keyboard from the covered field, so further typing does not change the address
    // that a retry would use.
    textField_->clearFocus();
    // Keeps the popover open during the call; hideOverlay gives it back its autohide.
    if (popover_) {
        popover_->setAutohide(false);
    }
    // The list id is read from the settings at each call, whereas the client got its key once, in
    // the constructor. The failure callback ignores its text, so the listener sees the same alert
    // whatever went wrong.
    newsletterClient_->callMethod(QStringLiteral("listSubscribe"),
                                  {{QStringLiteral("id"), BuildSettings::value(settings::NewsletterListId)},
                                   {QStringLiteral("email_address"), address},
                                   {QStringLiteral("double_optin"), QStringLiteral("false")},
                                   {QStringLiteral("update_existing"), QStringLiteral("true")}},
                                  [this] { succeeded(); }, [this](const QString&) { failed(); });
}

void SubscribeViewController::hideOverlay()
{
    progressIndicator_->stopAnimation();
    loadingView_->hide();
    if (popover_) {
        popover_->setAutohide(true);
    }
}

// The popover closes before the alert appears, and the field is emptied so that the address is not
// there if the same view is shown again. The signal follows after all of that.
void SubscribeViewController::succeeded()
{
    hideOverlay();
    hide();
    textField_->clear();
    AlertPresenter::shared().present(Alert{SuccessAlert, {}, {}, {}});
    emit subscribed();
}

// Neither hides the popover nor clears the field: with the overlay down, the same address can be
// sent again at once.
void SubscribeViewController::failed()
{
    hideOverlay();
    AlertPresenter::shared().present(Alert{FailureAlert, {}, {}, {}});
}

} // namespace lumora
