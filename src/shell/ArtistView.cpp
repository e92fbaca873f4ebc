#include "shell/ArtistView.h"

namespace lumora {

ArtistView::ArtistView(QWidget* parent)
    : BaseContentView(parent)
{
    setObjectName(QStringLiteral("artistView"));
}

ArtistView::~ArtistView() = default;

void ArtistView::setArtist(ENArtistPtr artist)
{
    artist_ = std::move(artist);
}

} // namespace lumora
