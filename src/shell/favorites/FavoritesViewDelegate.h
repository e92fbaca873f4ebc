#pragma once

#include "webservices/echonest/ENArtist.h"

namespace lumora {

// Told which artist the listener chose in the favourites strip.
class FavoritesViewDelegate {
public:
    virtual ~FavoritesViewDelegate() = default;
    virtual void onFavoriteArtistSelected(const ENArtistPtr& artist) = 0;
};

} // namespace lumora
