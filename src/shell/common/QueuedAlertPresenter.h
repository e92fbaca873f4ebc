#pragma once

#include "platform/AlertPresenter.h"

#include <QObject>
#include <QPointer>

#include <deque>

#include <QMessageBox>

namespace lumora {

// Application-modal message boxes, one at a time: an alert raised while another is shown waits
// its turn, so a burst of failures never stacks windows or nests event loops.
class QueuedAlertPresenter : public QObject, public AlertPresenter {
    Q_OBJECT
public:
    explicit QueuedAlertPresenter(QObject* parent = nullptr);
    ~QueuedAlertPresenter() override;

    void present(Alert alert) override;

    std::size_t pendingCount() const { return pending_.size(); }
    QMessageBox* currentBox() const { return current_; }

private:
    void showNext();

    std::deque<Alert> pending_;
    QPointer<QMessageBox> current_;
};

} // namespace lumora
