/*
 * Builds a dialog on the stack, runs it in a nested event loop and returns the edited line, or
 * nothing when it was not accepted.
 */
#include "shell/common/TextInputPrompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

std::optional<QString> TextInputPrompt::input(const QString& prompt, const QString& defaultValue, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("textInputPrompt"));
    dialog.setWindowTitle(prompt);
    auto* column = new QVBoxLayout(&dialog);
    auto* message = new QLabel(prompt, &dialog);
    // Otherwise a prompt that looks like markup would be shown as rich text.
    message->setTextFormat(Qt::PlainText);
    auto* field = new QLineEdit(defaultValue, &dialog);
    field->setObjectName(QStringLiteral("textInputField"));
    field->setAccessibleName(prompt);
    field->setFixedSize(300, 24);
    field->selectAll();
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(message);
    column->addWidget(field);
    column->addWidget(buttons);
    // Escape and closing the window reject the dialog just as Cancel does. Accepting an empty
    // field gives an empty string, which callers can tell apart from the empty optional.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return field->text();
}

} // namespace lumora
