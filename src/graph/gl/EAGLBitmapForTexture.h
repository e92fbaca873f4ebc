#pragma once

#include <QImage>
#include <QSizeF>

#include <memory>

class QPainter;

namespace lumora {

// A zeroed RGBA canvas of power-of-two size on which node pictures and texts are drawn before
// they become textures. Its painter's origin is the top-left corner, y growing downwards, and
// the first row of its memory is the top of the picture, as textures expect.
class EAGLBitmapForTexture {
public:
    explicit EAGLBitmapForTexture(const QSizeF& contentSize);
    ~EAGLBitmapForTexture();
    EAGLBitmapForTexture(const EAGLBitmapForTexture&) = delete;
    EAGLBitmapForTexture& operator=(const EAGLBitmapForTexture&) = delete;

    QSizeF contentSize() const { return contentSize_; }
    QSize size() const { return image_.size(); }

    // The painter over the bitmap, begun on first use.
    QPainter* context();
    // The pixels (premultiplied RGBA bytes); ends the painting first.
    const QImage& image();
    const uchar* data() { return image().constBits(); }

private:
    QSizeF contentSize_;
    QImage image_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace lumora
