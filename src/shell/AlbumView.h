#pragma once

#include "webservices/echonest/ENArtist.h"

#include "shell/common/BaseContentView.h"

#include <memory>

namespace lumora {

class OVAlbum;

// The album page. Until its track list is built it holds the album and artist it was given,
// which the window's back and forward buttons read, and shares like any page.
class AlbumView : public BaseContentView {
    Q_OBJECT
public:
    explicit AlbumView(QWidget* parent = nullptr);
    ~AlbumView() override;

    const std::shared_ptr<OVAlbum>& album() const { return album_; }
    void setAlbum(std::shared_ptr<OVAlbum> album);
    const ENArtistPtr& artist() const { return artist_; }
    void setArtist(ENArtistPtr artist);

private:
    std::shared_ptr<OVAlbum> album_;
    ENArtistPtr artist_;
};

} // namespace lumora
