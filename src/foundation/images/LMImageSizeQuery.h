#pragma once

#include <QByteArrayView>
#include <QSizeF>
#include <QString>

namespace lumora {

// The pixel size declared by the header of a PNG or JPEG file, read from as much of the file
// as has arrived; (-1, -1) when none was found. Reads the bytes in place and stops at the
// first frame header, so a download can be judged before it is complete.
QSizeF imageSizeFromData(QByteArrayView data);

// The same for a whole file; (-1, -1) when it cannot be read.
QSizeF imageSizeFromContentsOfFile(const QString& path);

} // namespace lumora
