#include "shell/AlbumView.h"

namespace lumora {

AlbumView::AlbumView(QWidget* parent)
    : BaseContentView(parent)
{
    setObjectName(QStringLiteral("albumView"));
}

AlbumView::~AlbumView() = default;

void AlbumView::setAlbum(std::shared_ptr<OVAlbum> album)
{
    album_ = std::move(album);
}

void AlbumView::setArtist(ENArtistPtr artist)
{
    artist_ = std::move(artist);
}

} // namespace lumora
