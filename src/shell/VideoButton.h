#pragma once

#include "shell/GlassButton.h"
#include "webservices/youtube/YoutubeVideo.h"


namespace lumora {

class AsyncImageView;

// One tile of the artist page's videos strip: the video's thumbnail, fitted to the tile with a
// grey border on black, and the play symbol on the glass while the pointer is over it.
class VideoButton : public GlassButton {
    Q_OBJECT
public:
    VideoButton(const QRectF& frame, YoutubeVideoPtr video, QWidget* parent = nullptr);
    ~VideoButton() override;

    const YoutubeVideoPtr& video() const { return video_; }
    AsyncImageView* thumbnailView() const { return thumbnail_; }
    QLabel* playImageView() const { return symbolView(); }

protected:
    void loadPicture() override;
    void drawBackground(QPainter& painter) override;

private:
    YoutubeVideoPtr video_;
    AsyncImageView* thumbnail_ = nullptr; // a child
};

} // namespace lumora
