#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <optional>

namespace lumora::test {

// One track of a hand-made music library; a missing value leaves its key out.
struct LibraryTrack {
    std::optional<QString> artist;
    std::optional<QString> album = QStringLiteral("An Album");
    std::optional<QString> kind = QStringLiteral("MPEG audio file");
    std::optional<qint64> playCount;
};

// The library file as the library program writes it, with the keys the seeding skips around
// the ones it reads.
inline QByteArray libraryDocument(const QList<LibraryTrack>& tracks)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Sample//DTD PLIST 1.0//EN\" \"http://127.0.0.1:9/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n<dict>\n\t<key>Major Version</key><integer>1</integer>\n"
                     "\t<key>Tracks</key>\n\t<dict>\n";
    int id = 1;
    for (const LibraryTrack& track : tracks) {
        const QByteArray n = QByteArray::number(id++);
        xml += "\t\t<key>" + n + "</key>\n\t\t<dict>\n\t\t\t<key>Track ID</key><integer>" + n + "</integer>\n";
        xml += "\t\t\t<key>Name</key><string>Song</string>\n";
        if (track.artist) {
            xml += "\t\t\t<key>Artist</key><string>" + track.artist->toHtmlEscaped().toUtf8() + "</string>\n";
        }
        if (track.album) {
            xml += "\t\t\t<key>Album</key><string>" + track.album->toHtmlEscaped().toUtf8() + "</string>\n";
        }
        if (track.kind) {
            xml += "\t\t\t<key>Kind</key><string>" + track.kind->toHtmlEscaped().toUtf8() + "</string>\n";
        }
        xml += "\t\t\t<key>Total Time</key><integer>200000</integer>\n";
        if (track.playCount) {
            xml += "\t\t\t<key>Play Count</key><integer>" + QByteArray::number(*track.playCount) + "</integer>\n";
        }
        xml += "\t\t\t<key>Date Added</key><date>2010-11-02T21:14:07Z</date>\n\t\t</dict>\n";
    }
    xml += "\t</dict>\n\t<key>Playlists</key>\n\t<array/>\n</dict>\n</plist>\n";
    return xml;
}

// A library of `count` artists named "Artist 1" ... with falling play counts (the first most
// played).
inline QList<LibraryTrack> rankedArtists(int count)
{
    QList<LibraryTrack> tracks;
    for (int i = 1; i <= count; ++i) {
        tracks.append({QStringLiteral("Artist %1").arg(i), QStringLiteral("Album"), QStringLiteral("AAC audio file"),
            qint64(1000 - i)});
    }
    return tracks;
}

inline bool writeLibrary(const QString& path, const QByteArray& document)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(document) == document.size();
}

} // namespace lumora::test
