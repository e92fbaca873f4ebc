#pragma once

#include "webservices/echonest/ENArtist.h"

#include <QList>

#include <memory>

class QWidget;

namespace lumora {


// What the map screen asks of the application around it: the window it lives in, the pages
// it opens, and the favourites and the player that its node menu drives. The shell answers;
// the map screen never depends on the shell itself.
class GraphViewHost {
public:
    virtual ~GraphViewHost() = default;

    virtual void showArtist(const ENArtistPtr& artist) = 0;
    // Takes the favourites tab bar off the window (for a clean screenshot) and puts it back.
    virtual void hideTabs(bool hide) = 0;
    virtual QWidget* mainWindow() const = 0;
    // The page area, whose part of the window a screenshot keeps.
    virtual QWidget* pageArea() const = 0;

    virtual bool isFavoriteArtist(const ENArtist& artist) const = 0;
    // Removes the artist from the favourites when it is one, else adds it at the beginning.
    virtual void toggleFavoriteArtist(const ENArtistPtr& artist) = 0;
    // Plays (or, with queue, appends) the most popular tracks of the artists.
    virtual void playPopularTracks(const ENArtistList& artists, int count, bool queue) = 0;
};

} // namespace lumora
