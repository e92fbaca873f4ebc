#pragma once

#include "graph/views/LMGraphNodeView.h"

namespace lumora {

// A node view with a white diagonal gloss over its picture.
class LMJewelCaseStyledNodeView : public LMGraphNodeView {
public:
    using LMGraphNodeView::LMGraphNodeView;

    static inline const QString ArchiveClassName = QStringLiteral("LMJewelCaseStyledNodeView");
    QString archiveClassName() const override { return ArchiveClassName; }

protected:
    void decorateCGContext(QPainter& painter, const QRectF& rect) override;
};

} // namespace lumora
