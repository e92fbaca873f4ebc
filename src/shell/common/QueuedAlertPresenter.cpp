#include "shell/common/QueuedAlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace lumora {

QueuedAlertPresenter::QueuedAlertPresenter(QObject* parent)
    : QObject(parent)
{
}

QueuedAlertPresenter::~QueuedAlertPresenter()
{
    if (current_) {
        current_->deleteLater();
    }
}

void QueuedAlertPresenter::present(Alert alert)
{
    pending_.push_back(std::move(alert));
    if (!current_) {
        showNext();
    }
}

void QueuedAlertPresenter::showNext()
{
    if (pending_.empty() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    Alert alert = std::move(pending_.front());
    pending_.pop_front();

    const QMessageBox::Icon icon =
        alert.style == AlertStyle::Informational ? QMessageBox::Information : QMessageBox::Warning;
    auto* box = new QMessageBox(icon, QString(), alert.messageText, QMessageBox::NoButton, QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setInformativeText(alert.informativeText);
    // An alert may quote a name from a service: both texts are shown as they are.
    box->setTextFormat(Qt::PlainText);
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
    }
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    QList<QAbstractButton*> buttons;
    for (const QString& title : titles) {
        buttons.append(box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    connect(box, &QMessageBox::finished, this, [this, box, buttons, completion = alert.completion](int) {
        const int index = static_cast<int>(buttons.indexOf(box->clickedButton()));
        // The box deletes itself on close; from here on its end is not the queue's business.
        disconnect(box, &QObject::destroyed, this, nullptr);
        if (completion) {
            completion(index < 0 ? 0 : index);
        }
        current_ = nullptr;
        showNext();
    });
    // A box destroyed unanswered (its parent window went first) must not stall the queue.
    connect(box, &QObject::destroyed, this, [this] {
        current_ = nullptr;
        QMetaObject::invokeMethod(this, [this] { if (!current_) { showNext(); } }, Qt::QueuedConnection);
    });
    current_ = box;
    // show(), not open(): open() would make the box modal to its parent window only.
    box->show();
}

} // namespace lumora
