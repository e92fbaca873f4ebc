#pragma once

#include <QByteArray>
#include <QVariant>

class QIODevice;

namespace lumora {

// Writes a tree of QVariants as an XML property list, the inverse of PropertyListReader:
// QString, integers, double (and float), bool, QDateTime, QByteArray, QVariantList (and
// QStringList), QVariantMap. Any other value is written as a string of its QVariant::toString() text. Characters that XML 1.0 cannot carry (most control characters, lone
// surrogates) are replaced by U+FFFD: a file written here can always be read back.
class PropertyListWriter {
public:
    static QByteArray write(const QVariant& root);
    // False when the device refused the bytes.
    static bool write(const QVariant& root, QIODevice* device);
};

} // namespace lumora
