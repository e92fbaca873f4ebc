/*
 * Generates a music library as XML text from a seeded stream of draws. artistNames() supplies
 * names; write() ranks the ones it is given by list position, picks an artist for each track by
 * weight, and appends the track's keys to a buffer that goes to the device in pieces. write()
 * shares one Dice with the spelling and kind helpers, so the order of draws is part of the result:
 * a draw added or moved changes what the later ones are used for.
 */
#include "sample-library/SampleLibraryWriter.h"

#include "local-services/Dice.h"
#include "local-services/SampleCatalogue.h"

#include <QIODevice>

#include <cmath>
#include <vector>

namespace lumora::tools {

namespace {

using services::Dice;

// A bare ampersand or angle bracket in a name would break the XML, so they become entities. UTF-8
// matches the encoding declared in the header.
QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// One draw picks the change. The article is toggled: "The Kites" becomes "Kites", and "Kites"
// becomes "The Kites". The test includes the space, so four characters are cut and "Theory" is not
// taken for a name with an article.
QString variantSpelling(const QString& name, Dice& dice)
{
    switch (dice.below(4)) {
    case 0:
        return name.toLower();
    case 1:
        return name.startsWith(QLatin1String("The ")) ? name.mid(4) : QStringLiteral("The ") + name;
    case 2:
        return name + QLatin1Char('.');
    default:
        return QLatin1Char(' ') + name + QLatin1Char(' ');
    }
}

// One roll is compared with rising limits, so a kind's share is the gap between two of them: 84 in
// a hundred, then 8, 3, 3 and 1. A roll of 85 gives AAC; 99 passes them all and returns an empty
// kind, for which write() leaves out the Kind key.
QByteArray kindFor(Dice& dice)
{
    const int roll = dice.below(100);
    if (roll < 84) {
        return "MPEG audio file";
    }
    if (roll < 92) {
        return "AAC audio file";
    }
    if (roll < 95) {
        return "Purchased AAC audio file";
    }
    if (roll < 98) {
        return "MPEG-4 video file";
    }
    if (roll < 99) {
        return "Protected MPEG-4 video file";
    }
    return {};
}

} // namespace

QStringList SampleLibraryWriter::artistNames(int count, std::uint64_t catalogueSeed)
{
    QStringList names;
    const services::SampleCatalogue catalogue(catalogueSeed);
    for (const services::SampleArtist& artist : catalogue.artists()) {
        if (names.size() >= count) {
            break;
        }
        // The seeding asks for this one by itself.
        if (artist.name != u"Tobin Marsh") {
            names.append(artist.name);
        }
    }
    // Numbering goes on from the names already taken: 3 from the catalogue and a count of 5 add
    // "Session Players 4" and "Session Players 5".
    for (int n = int(names.size()) + 1; names.size() < count; ++n) {
        names.append(QStringLiteral("Session Players %1").arg(n));
    }
    return names;
}

// The device has to be open already; closing or committing it is left to the caller. An empty
// artist list is replaced by one name, so there is always a weight to draw from.
bool SampleLibraryWriter::write(QIODevice* device, const Options& options)
{
    Dice dice(options.seed);
    const QStringList& artists = options.artists.isEmpty() ? QStringList{QStringLiteral("Nobody")} : options.artists;
    // Popularity falls with the rank (a Zipf-like curve): the cumulative weights pick artists.
    std::vector<double> cumulative;
    cumulative.reserve(std::size_t(artists.size()));
    double sum = 0;
    for (qsizetype rank = 0; rank < artists.size(); ++rank) {
        sum += 1.0 / std::pow(double(rank + 1), 0.8);
        cumulative.push_back(sum);
    }
    const auto pickArtist = [&] {
        const double target = dice.unit() * sum;
        // Takes the first running sum not below the target. Three artists have sums of about 1,
        // 1.57 and 1.99, so a target of 1.2 gives index 1. The min() keeps the index in the list
        // should the target lie past the last sum.
        const auto found = std::lower_bound(cumulative.begin(), cumulative.end(), target);
        return int(std::min<std::ptrdiff_t>(found - cumulative.begin(), artists.size() - 1));
    };

    QByteArray out;
    out.reserve(1 << 20);
    bool ok = true;
    const auto flush = [&](bool force) {
        if (force || out.size() > (1 << 20) - 4096) {
            // A short write counts as failure. After one, no further write is tried, yet the
            // buffer is still emptied, so it does not grow.
            ok = ok && device->write(out) == out.size();
            out.clear();
        }
    };

    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Sample//DTD PLIST 1.0//EN\" \"http://127.0.0.1/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>Major Version</key><integer>1</integer>\n"
           "\t<key>Minor Version</key><integer>1</integer>\n"
           "\t<key>Date</key><date>2011-05-04T18:20:00Z</date>\n"
           "\t<key>Application Version</key><string>10.2.2</string>\n"
           "\t<key>Features</key><integer>5</integer>\n"
           "\t<key>Show Content Ratings</key><true/>\n"
           "\t<key>Music Folder</key><string>file://localhost/home/listener/Music/iTunes/iTunes%20Media/</string>\n"
           "\t<key>Library Persistent ID</key><string>5A1B2C3D4E5F6071</string>\n"
           "\t<key>Tracks</key>\n\t<dict>\n";
    // Ids run from 1 without gaps, so the playlist loop below can count through them again without
    // a stored list.
    for (int id = 1; id <= options.tracks; ++id) {
        const int artistIndex = pickArtist();
        const QString& canonical = artists.at(artistIndex);
        const QString artist = dice.below(100) < 6 ? variantSpelling(canonical, dice) : canonical;
        const QByteArray kind = kindFor(dice);
        // Steps of 7 keep the artists' album numbers apart: index 2 starts at 14, index 3 at 21.
        const int albumNumber = artistIndex * 7 + dice.below(4);
        const bool noAlbum = dice.below(100) == 0;
        // Well-liked artists are played more.
        const int plays = dice.below(100) < 20 ? 0 : 1 + dice.below(12 + 600 / (artistIndex + 4));
        const QByteArray n = QByteArray::number(id);
        out += "\t\t<key>" + n + "</key>\n\t\t<dict>\n";
        out += "\t\t\t<key>Track ID</key><integer>" + n + "</integer>\n";
        out += "\t\t\t<key>Name</key><string>Song " + n + " &amp; more</string>\n";
        out += "\t\t\t<key>Artist</key><string>" + escaped(artist) + "</string>\n";
        out += "\t\t\t<key>Album Artist</key><string>" + escaped(canonical) + "</string>\n";
        out += "\t\t\t<key>Composer</key><string>" + escaped(canonical) + "</string>\n";
        if (!noAlbum) {
            out += "\t\t\t<key>Album</key><string>Album " + QByteArray::number(albumNumber) + "</string>\n";
        } else {
            out += "\t\t\t<key>Album</key><string></string>\n";
        }
        out += "\t\t\t<key>Genre</key><string>Alternative</string>\n";
        if (!kind.isEmpty()) {
            out += "\t\t\t<key>Kind</key><string>" + kind + "</string>\n";
        }
        out += "\t\t\t<key>Size</key><integer>" + QByteArray::number(2000000 + dice.below(8000000)) + "</integer>\n";
        out += "\t\t\t<key>Total Time</key><integer>" + QByteArray::number(90000 + dice.below(300000)) + "</integer>\n";
        out += "\t\t\t<key>Disc Number</key><integer>1</integer>\n\t\t\t<key>Disc Count</key><integer>1</integer>\n";
        // Stays within the Track Count of 12: id 11 gives 12, id 12 gives 1.
        out += "\t\t\t<key>Track Number</key><integer>" + QByteArray::number(1 + id % 12) + "</integer>\n";
        out += "\t\t\t<key>Track Count</key><integer>12</integer>\n";
        out += "\t\t\t<key>Year</key><integer>" + QByteArray::number(1965 + dice.below(46)) + "</integer>\n";
        out += "\t\t\t<key>Date Modified</key><date>2010-11-02T21:14:07Z</date>\n";
        out += "\t\t\t<key>Date Added</key><date>2010-11-02T21:14:07Z</date>\n";
        out += "\t\t\t<key>Bit Rate</key><integer>256</integer>\n\t\t\t<key>Sample Rate</key><integer>44100</integer>\n";
        // The bound of the play draw falls with the rank: 12 + 600 / 4 = 162 for index 0, 12 + 600
        // / 60 = 22 for index 56. Unplayed tracks get no play keys instead of a zero.
        if (plays > 0) {
            out += "\t\t\t<key>Play Count</key><integer>" + QByteArray::number(plays) + "</integer>\n";
            out += "\t\t\t<key>Play Date</key><integer>3371486400</integer>\n";
            out += "\t\t\t<key>Play Date UTC</key><date>2010-11-02T21:20:00Z</date>\n";
        }
        out += "\t\t\t<key>Persistent ID</key><string>" + QByteArray::number(qulonglong(dice.next()), 16).toUpper() + "</string>\n";
        out += "\t\t\t<key>Track Type</key><string>File</string>\n";
        out += "\t\t\t<key>Location</key><string>file://localhost/home/listener/Music/iTunes/iTunes%20Media/Music/"
            + QByteArray::number(artistIndex) + "/" + n + ".mp3</string>\n";
        out += "\t\t\t<key>File Folder Count</key><integer>5</integer>\n";
        out += "\t\t\t<key>Library Folder Count</key><integer>1</integer>\n";
        out += "\t\t</dict>\n";
        flush(false);
    }
    out += "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n\t\t<dict>\n"
           "\t\t\t<key>Name</key><string>Library</string>\n\t\t\t<key>Master</key><true/>\n"
           "\t\t\t<key>Playlist ID</key><integer>1</integer>\n\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
    for (int id = 1; id <= options.tracks; ++id) {
        out += "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key><integer>" + QByteArray::number(id) + "</integer>\n\t\t\t\t</dict>\n";
        flush(false);
    }
    out += "\t\t\t</array>\n\t\t</dict>\n\t</array>\n</dict>\n</plist>\n";
    // Forced, because what is left may be below the threshold. The result covers the earlier
    // writes too.
    flush(true);
    return ok;
}

} // namespace lumora::tools
