/*
 * Empty default answers to the image view's reports, so a delegate overrides only those it needs.
 */
#include "shell/common/AsyncImageViewDelegate.h"

namespace lumora {

void AsyncImageViewDelegate::onImageLoaded(AsyncImageView*, const QImage&) {}

void AsyncImageViewDelegate::onImageFailed(AsyncImageView*) {}

void AsyncImageViewDelegate::onImageClicked(AsyncImageView*) {}

} // namespace lumora
