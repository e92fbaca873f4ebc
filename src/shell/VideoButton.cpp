/*
 * Builds a video tile from a thumbnail view laid over a black background, with the play symbol
 * added as glass. The thumbnail has no picture until loadPicture runs, and a tile without a video
 * stays black.
 */
#include "shell/VideoButton.h"

#include "shell/common/AsyncImageView.h"

#include <QPainter>

namespace lumora {

VideoButton::VideoButton(const QRectF& frame, YoutubeVideoPtr video, QWidget* parent)
    : GlassButton(frame, parent)
    , video_(std::move(video))
{
    thumbnail_ = new AsyncImageView(rect(), this);
    thumbnail_->setImageScaling(AsyncImageView::ImageScaling::ProportionallyUpOrDown);
    thumbnail_->setEnableInteraction(false);
    thumbnail_->setBorderColor(Qt::gray);
    letMousePass(thumbnail_);
    // The parameter has been moved from by now, so only video_ may be read here.
    if (video_) {
        setAccessibleName(video_->title().isEmpty() ? tr("Video") : video_->title());
    }
    addGlass(QStringLiteral("youtube_play.png"));
}

VideoButton::~VideoButton() = default;

void VideoButton::loadPicture()
{
    if (video_) {
        thumbnail_->loadFromUrl(video_->thumbnailUrl());
    }
}

void VideoButton::drawBackground(QPainter& painter)
{
    painter.fillRect(rect(), Qt::black);
}

} // namespace lumora
