/*
 * Applies one length test both to partial strings and to QValidator's verdict, while conversion to
 * a value succeeds for any string.
 */
#include "shell/common/LimitedTextFieldFormatter.h"

namespace lumora {

LimitedTextFieldFormatter::LimitedTextFieldFormatter(QObject* parent) : QValidator(parent) {}

bool LimitedTextFieldFormatter::getObjectValue(QString* object, const QString& string, QString*) const
{
    if (object != nullptr) {
        *object = string;
    }
    return true;
}

bool LimitedTextFieldFormatter::isPartialStringValid(const QString& partialString, QString*, QString*) const
{
    return partialString.size() <= qsizetype(maximumLength_);
}

QValidator::State LimitedTextFieldFormatter::validate(QString& input, int&) const
{
    // There is no Intermediate state: with a limit of 5, five units are Acceptable and a sixth
    // makes the edit Invalid.
    return isPartialStringValid(input, nullptr, nullptr) ? Acceptable : Invalid;
}

} // namespace lumora
