#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QIODevice;

namespace lumora::tools {

// Writes a music library file as the library program keeps it (an XML property list with a
// dictionary of "Tracks" and the "Playlists" after it), for trying and measuring the
// favourites seeding. Artists are drawn with falling popularity in the order given; some tracks
// name their artist in another spelling (another case, without "The", with a full stop), some
// are videos or have no album or no kind, as in a real library.
class SampleLibraryWriter {
public:
    struct Options {
        int tracks = 2000;
        std::uint64_t seed = 1;
        QStringList artists;
    };

    // False when the device refused the bytes.
    static bool write(QIODevice* device, const Options& options);

    // The catalogue of the local services first, then invented names up to count.
    static QStringList artistNames(int count, std::uint64_t catalogueSeed);
};

} // namespace lumora::tools
