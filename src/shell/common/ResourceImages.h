#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace lumora {

// A picture of the program's resources by its file name ("youtube_play.png"): the "@2x" form
// on screens of more than one device pixel per point, so that it stays crisp; the pixmap's
// device pixel ratio says which. Null when there is no such resource.
QPixmap resourcePixmap(const QString& fileName, qreal devicePixelRatio);

// The picture's shape in one colour (a white symbol drawn dark for a light background).
QPixmap tintedPixmap(const QPixmap& picture, const QColor& color);

} // namespace lumora
