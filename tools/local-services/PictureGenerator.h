#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace lumora::services {

// Draws the pictures the sample catalogue points at: a gradient, a few shapes and a caption,
// all chosen from the picture's key, so the same key always gives the same picture.
class PictureGenerator {
public:
    enum class Encoding { Jpeg, Png };

    // A key ending in "-large" gives a picture larger than the program keeps (1600 x 1000).
    static QSize sizeFor(const QString& key);
    static QImage picture(const QString& key, const QString& caption);
    // The encoded file; empty when encoding fails.
    static QByteArray encoded(const QString& key, const QString& caption, Encoding encoding);
};

} // namespace lumora::services
