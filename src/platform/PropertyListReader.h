#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

class QIODevice;

namespace lumora {

// Reads an XML property list into a tree of QVariants:
//   <string>  QString          <integer> qint64          <real>  double
//   <true/> <false/>  bool     <date>    QDateTime (UTC) <data>  QByteArray
//   <array>   QVariantList     <dict>    QVariantMap (a repeated key keeps its last value)
//
// Nothing outside the document is ever loaded: a DOCTYPE line is accepted and ignored, but entity
// declarations and references to undeclared entities make the document unreadable. Values nest at
// most maximumDepth deep, so a hostile file cannot exhaust the stack.
class PropertyListReader {
public:
    static constexpr int maximumDepth = 256;

    // The document's one top-level value, or nothing when it is not a property list; then
    // errorString() says why and where.
    std::optional<QVariant> read(const QByteArray& document);
    std::optional<QVariant> read(QIODevice* device);

    QString errorString() const { return error_; }

private:
    QString error_;
};

} // namespace lumora
