#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace lumora::test {

// Writes a picture for a reviewer to look at under $LUMORA_TEST_ARTIFACTS (nothing when unset).
inline void saveArtifact(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("LUMORA_TEST_ARTIFACTS");
    if (folder.isEmpty() || image.isNull()) {
        return;
    }
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

inline void saveArtifact(QWidget* widget, const QString& name)
{
    if (widget) {
        saveArtifact(widget->grab().toImage(), name);
    }
}

} // namespace lumora::test
