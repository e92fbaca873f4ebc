#include "shell/common/NSTextFieldDisabled.h"

namespace lumora {

NSTextFieldDisabled::NSTextFieldDisabled(QWidget* parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace lumora
