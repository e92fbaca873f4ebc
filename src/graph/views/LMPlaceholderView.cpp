/*
 * An empty widget that lets mouse events through and paints no background.
 */
#include "graph/views/LMPlaceholderView.h"

namespace lumora {

LMPlaceholderView::LMPlaceholderView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

} // namespace lumora
