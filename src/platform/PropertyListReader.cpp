/*
 * Turns property-list XML into QVariants by recursive descent over a pull reader. document()
 * checks the <plist> wrapper and hands its one value to value(), which picks a routine by element
 * name; array() and dictionary() call value() again one level deeper. Each routine starts with the
 * reader on its start element and, on success, leaves it on the matching end element, so that the
 * next nextElement() call sees a sibling or the end of the container. The first failure is kept in
 * error_ and unwinds as an empty optional.
 */
#include "platform/PropertyListReader.h"

#include <QBuffer>
#include <QDateTime>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace lumora {

namespace {

class Parser {
public:
    explicit Parser(QIODevice* device)
        : xml_(device)
    {
    }

    std::optional<QVariant> document()
    {
        if (!nextElement() || xml_.name() != u"plist") {
            return fail(QStringLiteral("the document is not a property list"));
        }
        if (!nextElement()) {
            return fail(QStringLiteral("the property list holds no value"));
        }
        // The root counts as depth 1, so 256 nested values are accepted and the 257th is refused.
        std::optional<QVariant> root = value(1);
        if (!root) {
            return std::nullopt;
        }
        // Only the closing </plist> may follow.
        if (nextElement()) {
            return fail(QStringLiteral("the property list holds more than one value"));
        }
        // nextElement() returns false both at </plist> and on an error, so the error text has to
        // tell them apart.
        if (!error_.isEmpty()) {
            return std::nullopt;
        }
        // Reading on to the end brings out XML errors after </plist>, which would otherwise go
        // unnoticed because the value is already complete.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (!acceptToken()) {
                return std::nullopt;
            }
        }
        if (xml_.hasError()) {
            return fail(xml_.errorString());
        }
        return root;
    }

    QString error() const { return error_; }

private:
    // Returns nullopt so that a caller can report and leave in one statement.
    std::nullopt_t fail(const QString& message)
    {
        // The first message wins. When nextElement() fails on an entity declaration, document()
        // goes on to report that this is no property list, and the more exact reason has to
        // survive that.
        if (error_.isEmpty()) {
            error_ = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(xml_.lineNumber()).arg(xml_.columnNumber());
        }
        return std::nullopt;
    }

    // Refuses what would make the parser read more than the document says literally.
    bool acceptToken()
    {
        // Has to run after every readNext(), before the token is used. Predefined entities such as
        // &amp; arrive as ordinary characters and are not affected.
        switch (xml_.tokenType()) {
        case QXmlStreamReader::DTD:
            if (!xml_.entityDeclarations().isEmpty()) {
                fail(QStringLiteral("entity declarations are not accepted"));
                return false;
            }
            return true;
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("entity references are not accepted"));
            return false;
        case QXmlStreamReader::Invalid:
            fail(xml_.errorString());
            return false;
        default:
            return true;
        }
    }

    // Moves to the next start element inside the current one; false at its end (or on error).
    bool nextElement()
    {
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (!acceptToken()) {
                return false;
            }
            switch (xml_.tokenType()) {
            case QXmlStreamReader::StartElement:
                return true;
            // A child's end element has already been consumed by the routine that read it, so this
            // one closes the enclosing element.
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                // Indentation between elements is skipped, but other text there means a malformed
                // list, such as a bare word inside <dict>.
                if (!xml_.isWhitespace()) {
                    fail(QStringLiteral("unexpected text between values"));
                    return false;
                }
                break;
            default:
                break;
            }
        }
        if (xml_.hasError()) {
            fail(xml_.errorString());
        }
        return false;
    }

    // The text of a leaf element; the reader stands on its end afterwards.
    std::optional<QString> leafText()
    {
        QString text;
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (!acceptToken()) {
                return std::nullopt;
            }
            switch (xml_.tokenType()) {
            case QXmlStreamReader::Characters:
                // Text can arrive in several pieces, for instance around a comment or a CDATA
                // section, so it is collected until the end element.
                text += xml_.text();
                break;
            case QXmlStreamReader::EndElement:
                return text;
            case QXmlStreamReader::StartElement:
                fail(QStringLiteral("<%1> cannot hold elements").arg(xml_.name()));
                return std::nullopt;
            default:
                break;
            }
        }
        fail(xml_.hasError() ? xml_.errorString() : QStringLiteral("the document ends inside a value"));
        return std::nullopt;
    }

    // An element with nothing inside (<true/>).
    bool emptyElement()
    {
        // leafText() also moves the reader to the end element, as value() must leave it.
        // Whitespace inside the element is tolerated.
        std::optional<QString> text = leafText();
        if (!text) {
            return false;
        }
        if (!text->trimmed().isEmpty()) {
            fail(QStringLiteral("<true/> and <false/> hold nothing"));
            return false;
        }
        return true;
    }

    // Expects the reader on the value's start element. The depth check comes before any recursion,
    // which bounds the stack used by nested containers.
    std::optional<QVariant> value(int depth)
    {
        if (depth > PropertyListReader::maximumDepth) {
            return fail(QStringLiteral("values nest too deep"));
        }
        const QStringView name = xml_.name();
        if (name == u"string") {
            std::optional<QString> text = leafText();
            return text ? std::optional<QVariant>(*text) : std::nullopt;
        }
        if (name == u"integer") {
            return integer();
        }
        if (name == u"real") {
            return real();
        }
        if (name == u"true" || name == u"false") {
            // Settled before emptyElement() advances the reader, because name is only a view of
            // the reader's current element name.
            const bool flag = name == u"true";
            return emptyElement() ? std::optional<QVariant>(flag) : std::nullopt;
        }
        if (name == u"dict") {
            return dictionary(depth);
        }
        if (name == u"array") {
            return array(depth);
        }
        if (name == u"date") {
            return date();
        }
        if (name == u"data") {
            return data();
        }
        return fail(QStringLiteral("<%1> is not a property-list value").arg(name));
    }

    std::optional<QVariant> integer()
    {
        std::optional<QString> text = leafText();
        if (!text) {
            return std::nullopt;
        }
        bool ok = false;
        // Base 10 is fixed, so 0x10 is refused rather than read as 16. A number outside the qint64
        // range, such as 9223372036854775808, fails as well.
        const qint64 number = text->trimmed().toLongLong(&ok, 10);
        if (!ok) {
            // Quoting at most 40 characters keeps a very long text from filling the error message.
            return fail(QStringLiteral("\"%1\" is not an integer").arg(text->left(40)));
        }
        return QVariant(number);
    }

    std::optional<QVariant> real()
    {
        std::optional<QString> text = leafText();
        if (!text) {
            return std::nullopt;
        }
        // Lowercasing lets NaN and +Infinity match the spellings below, and leaves an exponent
        // such as 1E5 readable.
        const QString trimmed = text->trimmed().toLower();
        if (trimmed == u"nan") {
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        }
        if (trimmed == u"inf" || trimmed == u"+inf" || trimmed == u"infinity" || trimmed == u"+infinity") {
            return QVariant(std::numeric_limits<double>::infinity());
        }
        if (trimmed == u"-inf" || trimmed == u"-infinity") {
            return QVariant(-std::numeric_limits<double>::infinity());
        }
        bool ok = false;
        const double number = trimmed.toDouble(&ok);
        if (!ok) {
            return fail(QStringLiteral("\"%1\" is not a number").arg(text->left(40)));
        }
        return QVariant(number);
    }

    std::optional<QVariant> date()
    {
        std::optional<QString> text = leafText();
        if (!text) {
            return std::nullopt;
        }
        QDateTime when = QDateTime::fromString(text->trimmed(), Qt::ISODate);
        if (!when.isValid()) {
            return fail(QStringLiteral("\"%1\" is not a date").arg(text->left(40)));
        }
        // An offset in the text is converted: 02:00:00+02:00 becomes 00:00:00 UTC. A text without
        // an offset is taken as local time first.
        return QVariant(when.toUTC());
    }

    std::optional<QVariant> data()
    {
        std::optional<QString> text = leafText();
        if (!text) {
            return std::nullopt;
        }
        QByteArray compact = text->toLatin1();
        // Base64 in property lists is usually wrapped and indented, and the strict decoding below
        // would stop at the first blank.
        compact.replace(' ', "").replace('\t', "").replace('\n', "").replace('\r', "");
        QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            return fail(QStringLiteral("<data> is not base64"));
        }
        return QVariant(*decoded);
    }

    std::optional<QVariant> array(int depth)
    {
        QVariantList items;
        while (nextElement()) {
            std::optional<QVariant> item = value(depth + 1);
            if (!item) {
                return std::nullopt;
            }
            items.append(std::move(*item));
        }
        // The loop ends at </array> or on an error; without this check a broken array would be
        // returned cut short.
        if (!error_.isEmpty()) {
            return std::nullopt;
        }
        return QVariant(items);
    }

    // Reads strict pairs: a <key>, then any one value. Entries end up sorted by key, not in
    // document order.
    std::optional<QVariant> dictionary(int depth)
    {
        QVariantMap entries;
        while (nextElement()) {
            if (xml_.name() != u"key") {
                return fail(QStringLiteral("<%1> where a <key> belongs").arg(xml_.name()));
            }
            std::optional<QString> key = leafText();
            if (!key) {
                return std::nullopt;
            }
            if (!nextElement()) {
                // With no error recorded, nextElement() met </dict> straight after the key;
                // otherwise the recorded error stands.
                return error_.isEmpty() ? fail(QStringLiteral("the key \"%1\" has no value").arg(key->left(40))) : std::nullopt;
            }
            std::optional<QVariant> item = value(depth + 1);
            if (!item) {
                return std::nullopt;
            }
            entries.insert(*key, std::move(*item));
        }
        if (!error_.isEmpty()) {
            return std::nullopt;
        }
        return QVariant(entries);
    }

    QXmlStreamReader xml_;
    // Empty until something fails; the loops rely on this to tell a normal end from an error.
    QString error_;
};

} // namespace

std::optional<QVariant> PropertyListReader::read(const QByteArray& document)
{
    // QBuffer needs a non-const array; the copy shares its data with the original.
    QByteArray copy = document;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer);
}

// The device must already be open for reading. It is read from its current position and is not
// closed here.
std::optional<QVariant> PropertyListReader::read(QIODevice* device)
{
    Parser parser(device);
    std::optional<QVariant> result = parser.document();
    // A success clears the message of an earlier failed read.
    error_ = result ? QString() : parser.error();
    return result;
}

} // namespace lumora
