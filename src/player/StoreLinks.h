#pragma once

#include <QString>

namespace lumora {

// What albums and songs compute from their names alone: the cleaned name and the links that
// look them up in the store's advanced search and in the streaming services. Every value that
// goes into a link is percent-encoded strictly (urlencodedString), so that "&", "#", "+", "="
// or "%" in a name can neither end nor extend the link's own parts; a missing value is empty.
class StoreLinks {
public:
    // The name up to its first " (", so "Song (Live) (2009 Remaster)" is "Song". A name that
    // would clean to nothing keeps its full text; a null name stays null.
    static QString cleanedName(const QString& name);

    // The store's advanced search for an artist and a title (the full title, not the cleaned).
    static QString advancedSearchUrl(const QString& artistName, const QString& title);
    // "spotify:search:" with the encoded text "artist:<artist> <kind>:<cleaned title>", kind
    // being "album" or "track".
    static QString spotifyUrl(const QString& artistName, const QString& kind, const QString& cleanedTitle);
    // The streaming services' searches for a text made of the given words, joined by spaces.
    static QString rdioUrl(const QString& searchText);
    static QString mogUrl(const QString& searchText);
    static QString rhapsodyUrl(const QString& searchText);
    // The words joined by single spaces and encoded: the text the three searches above take.
    static QString searchText(const QStringList& words);
};

} // namespace lumora
