#pragma once

#include <QString>

namespace lumora {

// The text of a key in the "Localizable" string table of the listener's language, else in the
// English table; "" when neither has a text that differs from the key (never the key itself).
// Tables are JSON objects of key -> text at <root>/<language>.lproj/Localizable.json, the root
// being the resource folder ":/strings"; the language follows QLocale()'s UI languages.
QString localisedStringForKey(const QString& key);

// Points the lookup at another root folder ("" restores the shipped tables).
void setLocalisationTableRootForTesting(const QString& root);

} // namespace lumora
