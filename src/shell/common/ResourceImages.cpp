#include "shell/common/ResourceImages.h"

#include <QFileInfo>

namespace lumora {

QPixmap resourcePixmap(const QString& fileName, qreal devicePixelRatio)
{
    const QString path = QStringLiteral(":/images/") + fileName;
    if (devicePixelRatio > 1.0) {
        const QFileInfo info(fileName);
        const QString doubled = QStringLiteral(":/images/%1@2x.%2").arg(info.completeBaseName(), info.suffix());
        QPixmap sharp(doubled);
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    return QPixmap(path);
}

} // namespace lumora
