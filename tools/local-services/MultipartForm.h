#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lumora::services {

// The parts of a multipart/form-data body, as a service reads an upload.
struct MultipartPart {
    QString name;
    QString fileName;      // empty for plain fields
    QByteArray contentType;
    QByteArray data;
};

class MultipartForm {
public:
    // Nothing when the content type names no boundary or the body does not follow it.
    static std::optional<QList<MultipartPart>> parse(const QByteArray& contentType, const QByteArray& body);
    static const MultipartPart* find(const QList<MultipartPart>& parts, const QString& name);
};

} // namespace lumora::services
