#include "shell/common/NSTextFieldDisabled.h"

namespace lumora {

NSTextFieldDisabled::NSTextFieldDisabled(QWidget* parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its text comes from services and stores: shown as it is, never as markup.
    setTextFormat(Qt::PlainText);
}

} // namespace lumora
