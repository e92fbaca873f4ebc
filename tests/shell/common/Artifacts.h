#pragma once

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace lumora::test {

// Saves a picture for reviewers under $LUMORA_TEST_ARTIFACTS (nothing when it is not set).
inline QString saveArtifact(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("LUMORA_TEST_ARTIFACTS");
    if (folder.isEmpty()) {
        return {};
    }
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    // Flattened on a neutral backdrop: viewers disagree on translucent pixels.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(image.devicePixelRatio());
    flat.fill(QColor(200, 200, 205));
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    flat.save(path);
    return path;
}

inline QString saveArtifact(QWidget* widget, const QString& name)
{
    return saveArtifact(widget->grab().toImage(), name);
}

} // namespace lumora::test
