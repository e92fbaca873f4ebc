#pragma once

#include <QImage>

namespace lumora {

class AsyncImageView;

// What a downloading image view reports; every operation is optional.
class AsyncImageViewDelegate {
public:
    virtual ~AsyncImageViewDelegate() = default;

    virtual void onImageLoaded(AsyncImageView* view, const QImage& image);
    virtual void onImageFailed(AsyncImageView* view);
    virtual void onImageClicked(AsyncImageView* view);
};

} // namespace lumora
