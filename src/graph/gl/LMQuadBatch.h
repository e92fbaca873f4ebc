#pragma once

#include <QRectF>

#include <vector>

namespace lumora {

class EAGLTexture;

// Collects textured quads and draws those of one texture (or texture page) in a single call.
// Quads are drawn in the order added; a change of texture draws what was collected first.
// Texturing is enabled and the colour set to opaque white for the draws.
class LMQuadBatch {
public:
    void add(const EAGLTexture& texture, const QRectF& rect);
    void flush();
    int drawCalls() const { return drawCalls_; }

private:
    unsigned texture_ = 0;
    std::vector<float> vertices_;
    std::vector<float> coordinates_;
    int drawCalls_ = 0;
};

} // namespace lumora
