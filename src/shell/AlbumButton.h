#pragma once

#include "player/OVAlbum.h"
#include "shell/GlassButton.h"
#include "webservices/echonest/ENArtist.h"

namespace lumora {

class AsyncImageView;

// One row of the artist page's albums strip: the album's artwork at the left, its title and
// release year beside it on light grey, and the chevron on the glass while the pointer is over
// it. Without an artwork address it shows the artist's picture, downloading nothing for it.
class AlbumButton : public GlassButton {
    Q_OBJECT
public:
    AlbumButton(const QRectF& frame, OVAlbumPtr album, ENArtistPtr artist, QWidget* parent = nullptr);
    ~AlbumButton() override;

    // Also takes the glass away: the page sets it on the button it opens.
    void setAlphaValue(double alpha) override;

    const OVAlbumPtr& album() const { return album_; }
    AsyncImageView* artworkView() const { return artwork_; }
    QLabel* titleLabel() const { return title_; }
    // None when the album has no release year.
    QLabel* yearLabel() const { return year_; }
    QLabel* chevronView() const { return symbolView(); }

protected:
    void loadPicture() override;
    void drawBackground(QPainter& painter) override;

private:
    OVAlbumPtr album_;
    AsyncImageView* artwork_ = nullptr; // children: they live as long as the button
    QLabel* title_ = nullptr;
    QLabel* year_ = nullptr;
};

} // namespace lumora
