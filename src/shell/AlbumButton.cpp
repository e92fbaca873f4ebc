/*
 * Builds one album row on a glass button: the constructor places texts and artwork once from the
 * frame's size, and a remote artwork is fetched only when loadPicture runs. A missing album gives
 * empty texts and, where the delegate's store and an artist are at hand, the artist's picture.
 * Labels and artwork let the mouse through, so that the button beneath them gets hover and clicks.
 */
#include "shell/AlbumButton.h"

#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/common/AsyncImageView.h"
#include "shell/common/Fonts.h"
#include "shell/common/TextElision.h"
#include "shell/common/TextFieldStaticCreation.h"
#include "webservices/imagestore/ENArtistImageStore.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace lumora {

AlbumButton::AlbumButton(const QRectF& frame, OVAlbumPtr album, ENArtistPtr artist, QWidget* parent)
    : GlassButton(frame, parent)
    , album_(std::move(album))
{
    // The layout inside takes whole points; the glass covers the button as it is.
    const int W = int(std::trunc(frame.width()));
    const int H = int(std::trunc(frame.height()));
    const QString name = album_ ? album_->name() : QString();
    const QString year = album_ ? album_->releaseYear() : QString();

    // The artwork fills a square of side H, and the texts keep 5 points clear of it and of the
    // right edge: a 300 by 80 frame puts them at x 85, 210 wide.
    title_ = initStaticWithFrame(QRect(H + 5, 5, W - H - 10, 60), Qt::black, Fonts::systemFont(15), 0, this);
    title_->setWordWrap(true);
    setElidedText(title_, name);
    letMousePass(title_);
    if (!year.isEmpty()) {
        year_ = initStaticWithFrame(QRect(H + 5, H - 25, W - H - 10, 20), Qt::black, Fonts::systemFont(13), 0, this);
        setElidedText(year_, year);
        letMousePass(year_);
    }

    artwork_ = new AsyncImageView(QRect(0, 0, H, H), this);
    artwork_->setEnableInteraction(false);
    letMousePass(artwork_);
    const QString artworkUrl = album_ ? album_->largeArtworkUrl() : QString();
    if (!artworkUrl.isEmpty()) {
        artwork_->setImageScaling(AsyncImageView::ImageScaling::ProportionallyUpOrDown);
    } else {
        artwork_->setImageScaling(AsyncImageView::ImageScaling::None);
        const LMLumoraMusicOSXAppDelegate* delegate = LMLumoraMusicOSXAppDelegate::shared();
        if (delegate && delegate->artistImageStore() && artist) {
            artwork_->setImage(delegate->artistImageStore()->imageForItem(artist, QSizeF(100, 100)));
        }
    }

    addGlass(QStringLiteral("chevron_hover.png"));
    setAccessibleName(year.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, year));
}

AlbumButton::~AlbumButton() = default;

void AlbumButton::setAlphaValue(double alpha)
{
    GlassButton::setAlphaValue(alpha);
    // Comes after the base call, so that the glass ends up hidden whatever alpha was set.
    setGlassShown(false);
}

void AlbumButton::loadPicture()
{
    // Without an address, the picture chosen in the constructor stays.
    const QString artworkUrl = album_ ? album_->largeArtworkUrl() : QString();
    if (!artworkUrl.isEmpty()) {
        artwork_->loadFromUrl(artworkUrl);
    }
}

void AlbumButton::drawBackground(QPainter& painter)
{
    // The system's light grey.
    painter.fillRect(rect(), QColor::fromRgbF(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0));
}

} // namespace lumora
