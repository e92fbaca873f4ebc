#pragma once

#include <QString>
#include <QStringList>

#include <limits>

namespace lumora {

// What the character searches answer when nothing is found: the largest signed index.
inline constexpr qsizetype NotFound = std::numeric_limits<qsizetype>::max();

// True when the string occurs in the receiver (literal, case-sensitive); an empty string is
// never found.
bool contains(const QString& receiver, const QString& string);

// True when contains() holds for one of the strings, tested in order; false for an empty list.
bool containsOneOf(const QString& receiver, const QStringList& strings);

// The prefix test, optionally without regard to case.
bool hasPrefix(const QString& receiver, const QString& prefix, bool caseSensitive);

// The index of the first occurrence of the code unit at or after fromIndex, or NotFound
// (also for a start at or past the end; a negative start counts as past the end, as it would
// for an unsigned index).
qsizetype indexOfCharacter(const QString& receiver, char16_t character);
qsizetype indexOfCharacter(const QString& receiver, char16_t character, qsizetype fromIndex);
// With reverse set, the search runs from fromIndex (moved to the last index when at or past
// the end) towards index 0.
qsizetype indexOfCharacter(const QString& receiver, char16_t character, qsizetype fromIndex, bool reverse);

// The receiver as a JSON string literal: quotes and backslashes escaped, control characters as
// \b \t \n \f \r or \u00XX; everything else, non-ASCII and "/" included, as it is.
QString stringAsJSONLiteral(const QString& receiver);

// The receiver without any of the characters in characterSet (each counted as one character,
// surrogate pairs included).
QString stringByRemovingCharactersInSet(const QString& receiver, const QString& characterSet);

// The receiver as HTML text: & < > " and ' escaped, so that it may also stand inside an attribute
// in either kind of quotes.
QString stringAsHTMLText(const QString& receiver);

} // namespace lumora
