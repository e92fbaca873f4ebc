/*
 * Small text helpers in two groups: searches and prefix tests, and converters that build a new
 * string for JSON, for HTML or without unwanted characters. The character searches answer a miss
 * with NotFound instead of Qt's -1, and their overloads send forward searches through one
 * bounds-checked version. The JSON converter scans first and escapes only when needed. Character
 * removal works on whole code points, so a surrogate pair is neither split nor half matched.
 */
#include "foundation/strings/LMStringAdditions.h"

#include <array>

namespace lumora {

namespace {

// The code units that make a string need escaping in JSON, built once.
const std::array<bool, 128>& jsonSpecialUnits()
{
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> units{};
        for (int unit = 0; unit < 32; ++unit) {
            units[static_cast<std::size_t>(unit)] = true;
        }
        units['"'] = true;
        units['\\'] = true;
        return units;
    }();
    return table;
}

bool isJsonSpecial(char16_t unit)
{
    // The bound is tested first because the table has 128 entries; larger units need no escape.
    return unit < 128 && jsonSpecialUnits()[unit];
}

char32_t codePointAt(QStringView text, qsizetype index, qsizetype* length)
{
    const QChar unit = text[index];
    // A surrogate without its partner counts as one character of length 1, so a caller stepping by
    // the length always moves on.
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(unit, text[index + 1]);
    }
    *length = 1;
    return unit.unicode();
}

} // namespace

bool contains(const QString& receiver, const QString& string)
{
    // Qt finds an empty string in any string, so that case is ruled out first.
    return !string.isEmpty() && receiver.contains(string, Qt::CaseSensitive);
}

bool containsOneOf(const QString& receiver, const QStringList& strings)
{
    for (const QString& string : strings) {
        if (contains(receiver, string)) {
            return true;
        }
    }
    return false;
}

bool hasPrefix(const QString& receiver, const QString& prefix, bool caseSensitive)
{
    if (caseSensitive) {
        return receiver.startsWith(prefix, Qt::CaseSensitive);
    }
    if (receiver.size() < prefix.size()) {
        return false;
    }
    return QStringView(receiver).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

qsizetype indexOfCharacter(const QString& receiver, char16_t character)
{
    return indexOfCharacter(receiver, character, 0);
}

qsizetype indexOfCharacter(const QString& receiver, char16_t character, qsizetype fromIndex)
{
    if (fromIndex < 0 || fromIndex >= receiver.size()) {
        return NotFound;
    }
    const qsizetype found = receiver.indexOf(QChar(character), fromIndex, Qt::CaseSensitive);
    // Qt's -1 becomes the largest index, so callers must compare with NotFound and not test for a
    // negative value.
    return found < 0 ? NotFound : found;
}

qsizetype indexOfCharacter(const QString& receiver, char16_t character, qsizetype fromIndex, bool reverse)
{
    if (!reverse) {
        return indexOfCharacter(receiver, character, fromIndex);
    }
    if (receiver.isEmpty()) {
        return NotFound;
    }
    // A negative start moves to the last index too, while the forward search answers NotFound for
    // it. In "abcabc", a reverse search for b from 10 starts at 5 and returns 4.
    if (fromIndex < 0 || fromIndex >= receiver.size()) {
        fromIndex = receiver.size() - 1;
    }
    for (qsizetype index = fromIndex; index >= 0; --index) {
        if (receiver[index].unicode() == character) {
            return index;
        }
    }
    return NotFound;
}

QString stringAsJSONLiteral(const QString& receiver)
{
    QString literal;
    literal.reserve(receiver.size() + 2);
    literal.append(QLatin1Char('"'));
    bool needsEscapes = false;
    for (const QChar unit : receiver) {
        if (isJsonSpecial(unit.unicode())) {
            needsEscapes = true;
            break;
        }
    }
    if (!needsEscapes) {
        literal.append(receiver);
    } else {
        for (const QChar unit : receiver) {
            const char16_t code = unit.unicode();
            switch (code) {
            case u'\\': literal.append(QLatin1String("\\\\")); break;
            case u'"': literal.append(QLatin1String("\\\"")); break;
            case 8: literal.append(QLatin1String("\\b")); break;
            case 9: literal.append(QLatin1String("\\t")); break;
            case 10: literal.append(QLatin1String("\\n")); break;
            case 12: literal.append(QLatin1String("\\f")); break;
            case 13: literal.append(QLatin1String("\\r")); break;
            default:
                if (code < 32) {
                    literal.append(QStringLiteral("\\u%1").arg(static_cast<int>(code), 4, 16, QLatin1Char('0')));
                } else {
                    literal.append(unit);
                }
            }
        }
    }
    literal.append(QLatin1Char('"'));
    return literal;
}

QString stringByRemovingCharactersInSet(const QString& receiver, const QString& characterSet)
{
    const QStringView set(characterSet);
    // Scans the set anew for each character of the receiver, so the cost grows with the product of
    // both lengths.
    auto inSet = [&set](char32_t codePoint) {
        for (qsizetype index = 0; index < set.size();) {
            qsizetype length = 0;
            if (codePointAt(set, index, &length) == codePoint) {
                return true;
            }
            index += length;
        }
        return false;
    };

    QString result;
    result.reserve(receiver.size());
    const QStringView text(receiver);
    for (qsizetype index = 0; index < text.size();) {
        qsizetype length = 0;
        if (!inSet(codePointAt(text, index, &length))) {
            result.append(text.mid(index, length));
        }
        index += length;
    }
    return result;
}

QString stringAsHTMLText(const QString& receiver)
{
    QString escaped = receiver.toHtmlEscaped();
    // toHtmlEscaped leaves the apostrophe alone. Replacing it afterwards keeps the ampersand of
    // its entity from being escaped again.
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return escaped;
}

} // namespace lumora
