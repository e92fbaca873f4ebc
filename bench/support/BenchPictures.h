#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace lumora::bench {

// A node picture of side x side pixels whose colours differ from one index to the next, so that
// no two neighbouring nodes share a texture's look.
inline QImage gradientPicture(int index, int side)
{
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 160, 90));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

} // namespace lumora::bench
