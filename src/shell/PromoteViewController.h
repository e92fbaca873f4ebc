#pragma once

#include "shell/PromoteCalloutView.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QWidget;

namespace lumora {

class PromoteViewControllerDelegate;

// The one-time cross-promotion callout: a borderless window above the main window, under one of
// its buttons, showing one text until the listener dismisses or clicks it. Either remembers the
// callout as seen under the user-defaults key the caller gives ("true"), and no later start
// shows it again.
class PromoteViewController : public QObject {
    Q_OBJECT
public:
    PromoteViewController();
    ~PromoteViewController() override;

    // The callout under the button of the window, or none when the key holds any value.
    static std::unique_ptr<PromoteViewController> showInWindow(QWidget* window, QWidget* button, const QString& key,
                                                               PromoteViewControllerDelegate* delegate);

    // Places the callout 15 points left of the button and (button height - 10) points below its
    // lower edge; the delegate calls it again when the main window moves or changes size.
    void moveWithWindow(QWidget* window, QWidget* button);
    // Takes the callout away for good.
    void clearCallout();
    void onCancel();
    void onClick();

    QWidget* window() const;
    QLabel* label() const;
    PromoteCalloutView* calloutView() const { return view_; }
    const QString& key() const { return key_; }
    void setKey(const QString& key) { key_ = key; }
    PromoteViewControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(PromoteViewControllerDelegate* delegate) { delegate_ = delegate; }

private:
    // Owned here, parented to the main window while shown (a window may go first and take it).
    QPointer<QWidget> window_;
    QPointer<PromoteCalloutView> view_;
    QPointer<QWidget> parentWindow_;
    QString key_;
    PromoteViewControllerDelegate* delegate_ = nullptr;
};

} // namespace lumora
