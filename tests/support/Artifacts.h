#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace lumora::test {

// Screenshots for a reviewer are made only when asked for: `scripts/test --screenshots` sets
// LUMORA_TEST_ARTIFACTS to the folder they go to (build/test-artifacts).
inline bool artifactsWanted()
{
    return !qEnvironmentVariableIsEmpty("LUMORA_TEST_ARTIFACTS");
}

// Writes the picture as <name>.png into that folder; nothing when none was asked for.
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
    if (widget && artifactsWanted()) {
        saveArtifact(widget->grab().toImage(), name);
    }
}

} // namespace lumora::test
