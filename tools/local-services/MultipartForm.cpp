/*
 * Splits an uploaded form body into its parts and looks a part up by name. The parser works out
 * the boundary from the content type, then walks the body with one index that stands on a
 * delimiter at the start of each turn. A closing delimiter ends the walk and returns the list; a
 * break in the framing gives up the whole result, so a caller gets no partial list.
 */
#include "local-services/MultipartForm.h"

#include <QRegularExpression>

namespace lumora::services {

namespace {

// The name must follow the start, a semicolon or white space, so asking for name does not match
// inside filename="a.jpg". An absent parameter gives an empty string.
QString parameterOf(const QByteArray& header, const char* name)
{
    const QRegularExpression pattern(QStringLiteral("(?:^|[;\\s])%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(header));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

std::optional<QList<MultipartPart>> MultipartForm::parse(const QByteArray& contentType, const QByteArray& body)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data")) {
        return std::nullopt;
    }
    QByteArray boundary;
    for (const QByteArray& piece : contentType.split(';')) {
        const QByteArray item = piece.trimmed();
        if (item.toLower().startsWith("boundary=")) {
            // Taken from the piece as sent, because a boundary is case-sensitive; the lower-case
            // copy serves the comparison alone.
            boundary = item.mid(9);
            if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2) {
                boundary = boundary.mid(1, boundary.size() - 2);
            }
        }
    }
    if (boundary.isEmpty()) {
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    if (at != 0) {
        return std::nullopt;
    }
    QList<MultipartPart> parts;
    while (true) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--") {
            return parts;
        }
        if (body.mid(at, 2) != "\r\n") {
            return std::nullopt;
        }
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        if (headEnd < 0 || next < 0 || headEnd > next) {
            return std::nullopt;
        }
        MultipartPart part;
        for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
            const QByteArray header = line.trimmed();
            if (header.toLower().startsWith("content-disposition:")) {
                part.name = parameterOf(header, "name");
                part.fileName = parameterOf(header, "filename");
            } else if (header.toLower().startsWith("content-type:")) {
                part.contentType = header.mid(13).trimmed();
            }
        }
        // With the blank line at 60 and the next delimiter's line break at 75, the data is the 11
        // bytes from 64; that line break belongs to the framing.
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Steps over the line break onto the dashes, where the top of the loop expects to be.
        at = next + 2;
    }
}

// Of several parts with one name the first is given. The pointer leads into the caller's list and
// lasts no longer than that list does.
const MultipartPart* MultipartForm::find(const QList<MultipartPart>& parts, const QString& name)
{
    for (const MultipartPart& part : parts) {
        if (part.name == name) {
            return &part;
        }
    }
    return nullptr;
}

} // namespace lumora::services
