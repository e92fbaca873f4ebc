/*
 * Draws the title band into an image and installs it as the palette's window brush, once on
 * construction and again after each resize, because the title's position depends on the width.
 */
#include "shell/PolishedWindow.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

namespace lumora {

PolishedWindow::PolishedWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setMinimumSize(150, 150);
    updateBackground();
}

PolishedWindow::~PolishedWindow() = default;

QBrush PolishedWindow::greyBackgroundColor() const
{
    // An image of width 0 would be null and could not be painted on.
    const int width = std::max(1, this->width());
    // Filled before the title is drawn: a fresh bitmap holds whatever its memory held.
    QImage band(width, 40, QImage::Format_RGB32);
    band.fill(QColor(0x8c, 0x8c, 0x8c));
    QPainter painter(&band);
    QFont font(QStringLiteral("Helvetica"));
    font.setBold(true);
    font.setPointSizeF(14.0);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1.0, 1.0, 1.0, 0.75));
    // The title's baseline stands 20 above the band's bottom edge.
    painter.drawText(QPointF(width / 2.0 - 49.0, 40.0 - 20.0), QStringLiteral("Lumora Music"));
    // Painting ends before the brush takes its share of the image.
    painter.end();
    return QBrush(band);
}

void PolishedWindow::setMinimumSize(const QSize& size)
{
    // Each dimension is raised on its own: 100 x 300 becomes 150 x 300.
    QMainWindow::setMinimumSize(size.expandedTo(QSize(150, 150)));
}

void PolishedWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    updateBackground();
}

void PolishedWindow::updateBackground()
{
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, greyBackgroundColor());
    setPalette(palette);
}

} // namespace lumora
