/*
 * Paints the first-use help over a single node while its sprite is drawn. decorateCGContext asks
 * the map screen for the help artist and compares names, so a node that doesn't match returns with
 * the painter untouched. On a match it fills an ellipse, then splits the text at CRLF and centres
 * each line, taking its height from lineOffset.
 */
#include "map/NodeView.h"

#include "map/GraphView.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace lumora {

NodeView::NodeView(GraphView* mapScreen, QPointF position, QSizeF size, LMGraphNodePtr node)
    : LMGraphNodeView(position, size, std::move(node))
    , mapScreen_(mapScreen)
{
}

NodeView::~NodeView() = default;

// The offsets place text baselines: in a node 60 high, one line sits at 36, two at 30 and 43.
int NodeView::lineOffset(int index, int count)
{
    if (count == 1) {
        return 6;
    }
    return index == 0 ? 0 : 13;
}

void NodeView::decorateCGContext(QPainter& painter, const QRectF& rect)
{
    if (!mapScreen_ || !node()) {
        return;
    }
    const ENArtistPtr helpArtist = mapScreen_->helpArtist();
    if (!helpArtist || helpArtist->name() != node()->name()) {
        return;
    }
    const QString text = mapScreen_->nodeHelpString();
    if (text.isNull()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::red);
    painter.drawEllipse(rect);

    QFont font(QStringLiteral("Helvetica"));
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(font);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const double fw = rect.width();
    const double fh = rect.height();
    for (int i = 0; i < lines.size(); ++i) {
        // Capping the width keeps x from going negative, so an overlong line starts at the left
        // edge.
        const double tw = std::min(metrics.horizontalAdvance(lines.at(i)), fw);
        const double x = fw / 2.0 - tw / 2.0;
        const double y = std::trunc(fh / 2.0) + lineOffset(i, int(lines.size()));
        // Positions are taken from the context's origin, as the texture draws from (0, 0).
        painter.drawText(QPointF(x, y), lines.at(i));
    }
    painter.restore();
}

} // namespace lumora
