#pragma once

#include "shell/common/BaseContentView.h"

#include <memory>

namespace lumora {

class ENArtist;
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
    const std::shared_ptr<ENArtist>& artist() const { return artist_; }
    void setArtist(std::shared_ptr<ENArtist> artist);

private:
    std::shared_ptr<OVAlbum> album_;
    std::shared_ptr<ENArtist> artist_;
};

} // namespace lumora
