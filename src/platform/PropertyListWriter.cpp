/*
 * Serializes a QVariant tree as indented property-list XML. The write() overload for a device lays
 * down the <plist> wrapper and calls writeValue(), which chooses an element by the variant's type
 * and recurses into lists and maps. Strings and keys pass through xmlSafe() first, because
 * characters outside XML 1.0 would spoil the document.
 */
#include "platform/PropertyListWriter.h"

#include <QBuffer>
#include <QDateTime>
#include <QXmlStreamWriter>

#include <cmath>

namespace lumora {

namespace {

bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

QString xmlSafe(const QString& text)
{
    bool clean = true;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // A quick test on UTF-16 units. Any surrogate counts as suspect, even in a valid pair, so
        // an emoji takes the slow path below and comes out unchanged.
        if (u < 0x20 ? !(u == 0x9 || u == 0xA || u == 0xD) : (ch.isSurrogate() || u >= 0xFFFE)) {
            clean = false;
            break;
        }
    }
    // The usual case hands back the shared string without building a new one.
    if (clean) {
        return text;
    }
    QString safe;
    safe.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        // toUcs4 turns a lone surrogate into U+FFFD already.
        if (isXmlCharacter(c)) {
            safe.append(QString::fromUcs4(&c, 1));
        } else {
            safe.append(QChar(0xFFFD));
        }
    }
    return safe;
}

// Spells the special values in forms that PropertyListReader accepts.
QString realText(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    }
    // Seventeen significant digits read back to the same double.
    return QString::number(value, 'g', 17);
}

void writeValue(QXmlStreamWriter& xml, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        xml.writeTextElement(QStringLiteral("real"), realText(value.toDouble()));
        return;
    case QMetaType::QDateTime:
        // Converting to UTC first makes the text end in Z, so it names the same instant in any
        // time zone. Fractions of a second are not written.
        xml.writeTextElement(QStringLiteral("date"), value.toDateTime().toUTC().toString(Qt::ISODate));
        return;
    case QMetaType::QByteArray:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // toList() also turns a QStringList into variants, so both types share this branch.
        const QVariantList items = value.toList();
        if (items.isEmpty()) {
            xml.writeEmptyElement(QStringLiteral("array"));
            return;
        }
        xml.writeStartElement(QStringLiteral("array"));
        for (const QVariant& item : items) {
            writeValue(xml, item);
        }
        xml.writeEndElement();
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap entries = value.toMap();
        if (entries.isEmpty()) {
            xml.writeEmptyElement(QStringLiteral("dict"));
            return;
        }
        xml.writeStartElement(QStringLiteral("dict"));
        // QVariantMap iterates in key order, so equal maps give the same text.
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
            xml.writeTextElement(QStringLiteral("key"), xmlSafe(entry.key()));
            writeValue(xml, entry.value());
        }
        xml.writeEndElement();
        return;
    }
    case QMetaType::QString:
    default:
        // A type with no string conversion, or an invalid variant, becomes an empty string instead
        // of an error.
        xml.writeTextElement(QStringLiteral("string"), xmlSafe(value.toString()));
        return;
    }
}

} // namespace

QByteArray PropertyListWriter::write(const QVariant& root)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(root, &buffer);
    return bytes;
}

// The device must already be open for writing.
bool PropertyListWriter::write(const QVariant& root, QIODevice* device)
{
    QXmlStreamWriter xml(device);
    // Line breaks and tabs go between elements, where PropertyListReader skips whitespace, and not
    // into the text of a string.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // one tab a level
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(xml, root);
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer's error state is sticky, so one check at the end covers all the writes above.
    return !xml.hasError();
}

} // namespace lumora
