#pragma once

#include "shell/favorites/LibraryArtist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace lumora {

// Reads the music library file (an XML property list of "Tracks", as the library program
// writes it) in one streaming pass: memory stays bounded by the number of distinct artists,
// not by the size of the file, and nothing after the tracks is read.
//
// A track counts when its "Artist" and "Album" are present and not empty and its lower-cased
// "Kind" contains "audio file"; its "Play Count" (0 when absent) is added to the total of its
// normalised artist name (prepareArtistName), unless that is empty.
class MusicLibraryReader {
public:
    // "~/Music/iTunes/iTunes Music Library.xml"
    static QString defaultLibraryPath();

    // The artists, most played first (equal totals in the order the file first names them);
    // nothing when the file cannot be read or is no property list of tracks.
    static std::optional<QList<LibraryArtist>> artistsByPlayCount(const QString& path, QString* error = nullptr);
    static std::optional<QList<LibraryArtist>> artistsByPlayCount(QIODevice* device, QString* error = nullptr);

    // The names to look up: the most played, cut to 49 when there are 50 or more, and with 22 or
    // more "Tobin Marsh" put in at index 20. Each name is the most-played spelling.
    static QStringList namesToSearch(const QList<LibraryArtist>& artists);

    // Removes full stops, commas, apostrophes and double quotes, lower-cases, trims white space
    // at both ends and drops a leading "the ".
    static QString prepareArtistName(const QString& name);

    static constexpr int searchLimit = 49;
    static constexpr int fixedArtistIndex = 20;
    static inline const QString fixedArtistName = QStringLiteral("Tobin Marsh");
};

} // namespace lumora
