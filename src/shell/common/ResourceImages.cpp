/*
 * Loads pictures from the resources through the shared pixmap cache, and recolours them. Both
 * functions keep the device pixel ratio right, so a picture has the same size in points at either
 * resolution.
 */
#include "shell/common/ResourceImages.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>

namespace lumora {

QPixmap resourcePixmap(const QString& fileName, qreal devicePixelRatio)
{
    // A strip of fifty buttons asks for the same symbol fifty times: it is decoded once.
    const QString key = QStringLiteral("lumora-resource:%1@%2").arg(fileName).arg(devicePixelRatio > 1.0 ? 2 : 1);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture)) {
        return picture;
    }
    if (devicePixelRatio > 1.0) {
        const QFileInfo info(fileName);
        picture = QPixmap(QStringLiteral(":/images/%1@2x.%2").arg(info.completeBaseName(), info.suffix()));
        if (!picture.isNull()) {
            picture.setDevicePixelRatio(2.0);
        }
    }
    // Without an "@2x" form the plain picture serves, with ratio 1, and is cached under the "@2"
    // key. A missing picture is not cached, so it is looked up again on the next call.
    if (picture.isNull()) {
        picture = QPixmap(QStringLiteral(":/images/") + fileName);
    }
    if (!picture.isNull()) {
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

QPixmap tintedPixmap(const QPixmap& picture, const QColor& color)
{
    if (picture.isNull()) {
        return picture;
    }
    QPixmap tinted(picture.size());
    tinted.setDevicePixelRatio(picture.devicePixelRatio());
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, picture);
    // SourceIn keeps the alpha already drawn and takes the colour from the fill.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(picture.size()) / picture.devicePixelRatio()), color);
    painter.end();
    return tinted;
}

} // namespace lumora
