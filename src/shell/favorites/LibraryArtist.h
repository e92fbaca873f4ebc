#pragma once

#include <QString>

namespace lumora {

// An artist of the listener's music library: the normalised name its tracks are counted under,
// the spelling the most-played of them give it, and the play counts of all of them.
struct LibraryArtist {
    QString name;
    QString spelling;
    qint64 playCount = 0;
};

} // namespace lumora
