/*
 * Shows a callout once per user-defaults key and reports a click on it. showInWindow() returns a
 * controller only while the key is absent, and the caller must keep that controller, since its
 * destructor deletes the window. Both ways of closing run through clearCallout(), which writes the
 * key; only a click goes on to the delegate. The widget pointers turn null when the main window
 * destroys the callout, so moveWithWindow() and clearCallout() test for that.
 */
#include "shell/PromoteViewController.h"

#include "foundation/strings/StringLocalisation.h"
#include "platform/UserDefaults.h"
#include "shell/PromoteCalloutView.h"
#include "shell/PromoteViewControllerDelegate.h"
#include "shell/common/TextFieldFontAutosizing.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace lumora {

PromoteViewController::PromoteViewController()
    : window_(new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint))
{
    window_->setObjectName(QStringLiteral("promoteWindow"));
    window_->setAttribute(Qt::WA_TranslucentBackground);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAccessibleName(tr("More from the makers"));
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new PromoteCalloutView(window_);
    layout->addWidget(view_);
    window_->resize(view_->sizeHint());
    connect(view_, &QAbstractButton::clicked, this, &PromoteViewController::onClick);
    connect(view_->closeButton(), &QToolButton::clicked, this, &PromoteViewController::onCancel);
}

PromoteViewController::~PromoteViewController()
{
    // Null when the main window has already destroyed it, and deleting null does nothing.
    delete window_.data();
}

std::unique_ptr<PromoteViewController> PromoteViewController::showInWindow(QWidget* window, QWidget* button, const QString& key,
                                                                           PromoteViewControllerDelegate* delegate)
{
    if (UserDefaults::standard().contains(key)) {
        return nullptr;
    }
    auto controller = std::make_unique<PromoteViewController>();
    controller->setKey(key);
    controller->setDelegate(delegate);
    controller->parentWindow_ = window;
    // A child of the main window: it stays above it and goes with it.
    QWidget* callout = controller->window_;
    // The flags are passed again because setParent() with a parent alone resets them, which would
    // embed the callout in the main window as an ordinary child.
    callout->setParent(window, callout->windowFlags());
    controller->moveWithWindow(window, button);
    callout->show();
    // show() has run the layout by now, so the label has its real size when resizeForFontSize()
    // gets it.
    controller->label()->setText(localisedStringForKey(QStringLiteral("CrossSellCallout")));
    resizeForFontSize(controller->label());
    return controller;
}

void PromoteViewController::moveWithWindow(QWidget* window, QWidget* button)
{
    if (!window || !button || !window_) {
        return;
    }
    // A button 40 wide and 30 high with its lower left corner at (500, 300) puts the callout at
    // (485, 320) and the arrow offset at 35, so the tip stands at x 520, the button's middle.
    const QPoint origin = button->mapToGlobal(QPoint(0, button->height()));
    const int left = origin.x() - PromoteCalloutView::ArrowInset;
    const int top = origin.y() + button->height() - 10;
    window_->move(left, top);
    // The arrow points at the middle of the button.
    view_->setArrowOffset(PromoteCalloutView::ArrowInset + button->width() / 2);
    window_->update();
}

void PromoteViewController::clearCallout()
{
    if (window_) {
        window_->hide();
        // Once detached, the window no longer goes with the main window and is left to the
        // destructor.
        window_->setParent(nullptr, window_->windowFlags());
    }
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString(QStringLiteral("true"), key_);
    defaults.synchronize();
}

void PromoteViewController::onCancel()
{
    clearCallout();
}

void PromoteViewController::onClick()
{
    clearCallout();
    // The delegate comes last, when the callout is gone and the key is written.
    if (delegate_) {
        delegate_->onPromotionSelected();
    }
}

QWidget* PromoteViewController::window() const
{
    return window_;
}

QLabel* PromoteViewController::label() const
{
    return view_ ? view_->label() : nullptr;
}

} // namespace lumora
