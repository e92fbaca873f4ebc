/*
 * Swaps a scroll area's viewport for a clip view while its child widgets survive: they move to the
 * new widget before setViewport deletes the old one along with whatever children it still has.
 */
#include "graph/views/LMCustomClipView.h"

#include <QAbstractScrollArea>

namespace lumora {

LMCustomClipView::LMCustomClipView(QWidget* parent)
    : QWidget(parent)
{
}

LMCustomClipView* LMCustomClipView::replaceClipViewInScrollView(QAbstractScrollArea* scrollArea)
{
    QWidget* old = scrollArea->viewport();
    const QList<QWidget*> documents = old ? old->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>();
    auto* clip = new LMCustomClipView;
    if (old) {
        clip->setGeometry(old->geometry());
        clip->setPalette(old->palette());
        clip->setAutoFillBackground(old->autoFillBackground());
        for (QWidget* document : documents) {
            document->setParent(clip);
        }
    }
    scrollArea->setViewport(clip); // deletes the old viewport
    for (QWidget* document : documents) {
        // setParent hides a widget, so each has to be shown again.
        document->show();
    }
    return clip;
}

} // namespace lumora
