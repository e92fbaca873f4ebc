#pragma once

#include <memory>

namespace lumora {

class ENArtist;

// Told when the listener picks one of the suggested artists.
class AutocompleteViewControllerDelegate {
public:
    virtual ~AutocompleteViewControllerDelegate() = default;
    virtual void autocompleteArtistSelected(const std::shared_ptr<ENArtist>& artist) = 0;
};

} // namespace lumora
