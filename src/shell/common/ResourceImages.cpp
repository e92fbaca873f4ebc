#include "shell/common/ResourceImages.h"

#include <QFileInfo>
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
    if (picture.isNull()) {
        picture = QPixmap(QStringLiteral(":/images/") + fileName);
    }
    if (!picture.isNull()) {
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

} // namespace lumora
