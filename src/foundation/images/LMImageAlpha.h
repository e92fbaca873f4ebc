#pragma once

#include <QImage>
#include <QSizeF>

namespace lumora {

// Whether the bitmap carries alpha that is used (premultiplied or not, first or last);
// padding bytes and alpha-only masks count as none.
bool hasAlpha(const QImage& image);
bool isGrayscale(const QImage& image);
bool isIndexed(const QImage& image);

// The picture itself when it has alpha, else a copy with premultiplied alpha, its pixel size
// as display size.
QImage imageWithAlpha(const QImage& image);

// The picture on a transparent canvas larger by the border on every side; the display size
// stays that of the picture without the border.
QImage transparentBorderImage(const QImage& image, unsigned borderSize);

// A grey-scale mask of the size: black, with a white rectangle inset by the border.
QImage newBorderMask(unsigned borderSize, const QSize& size);

} // namespace lumora
