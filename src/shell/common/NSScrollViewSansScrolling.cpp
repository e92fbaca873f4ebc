#include "shell/common/NSScrollViewSansScrolling.h"

#include <QWheelEvent>

namespace lumora {

void NSScrollViewSansScrolling::wheelEvent(QWheelEvent* event)
{
    event->ignore(); // goes on to the parent
}

} // namespace lumora
