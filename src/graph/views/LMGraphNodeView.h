#pragma once

#include "graph/model/LMGraphNode.h"
#include "platform/KeyedArchiving.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <atomic>
#include <functional>
#include <memory>

class QPainter;
class QPainterPath;

namespace lumora {

class EAGLTexture;
class LMQuadBatch;
class LMTextureAtlas;

enum LMGraphNodeShape : int {
    LMGraphNodeShapeEllipse = 0,
    LMGraphNodeShapeRectangle = 1,
    LMGraphNodeShapeRoundedRectangle = 2,
};

enum LMGraphNodeLabelPosition : int {
    LMGraphNodeLabelPositionNone = 0,
    LMGraphNodeLabelPositionCenter = 1,
    LMGraphNodeLabelPositionTop = 2,
    LMGraphNodeLabelPositionBottom = 3,
};

// The look of one graph node on the map: a filled disc, rectangle or rounded rectangle holding
// the node's picture clipped to the shape, a grey outline, the node's name as a label, a grey
// ring that pulses while the node waits for an answer, and a hit test.
//
// It is not a widget: the graph view positions it in layout coordinates, draws it inside its
// frame with OpenGL and asks it what lies under the mouse. The picture is drawn once with
// QPainter into a bitmap and uploaded as a texture at the next frame; the label is a second
// texture.
//
// Threads: the textures are built and drawn on the render thread inside the graph view's
// frame; the setters run on the main thread. The view locks nothing itself: callers change it
// under the graph view's lock (LMGraphView::lockOpenGLContext), so that a frame never sees a
// half-changed view. Subclasses override decorateCGContext(), which runs on the render thread.
//
// Archive: "node" (by reference only), "position", "cornerRadius", "fillColor",
// "labelPosition", "lineBreakMode", "shape", "size", "strokeWidth". Reading starts from the
// defaults; "fillColor", "labelPosition" and "strokeWidth" replace them only when present.
class LMGraphNodeView : public KeyedArchiving, public std::enable_shared_from_this<LMGraphNodeView> {
public:
    static constexpr double DefaultSide = 80.0;

    LMGraphNodeView();
    LMGraphNodeView(QPointF position, QSizeF size, LMGraphNodePtr node);
    LMGraphNodeView(QPointF position, LMGraphNodePtr node);
    ~LMGraphNodeView() override;
    LMGraphNodeView(const LMGraphNodeView&) = delete;
    LMGraphNodeView& operator=(const LMGraphNodeView&) = delete;

    // Look and content.
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius) { cornerRadius_ = radius; }
    QColor fillColor() const { return fillColor_; }
    // A different colour drops the node texture; the next frame redraws the shape.
    void setFillColor(const QColor& color);
    QFont font() const { return font_; }
    void setFont(const QFont& font) { font_ = font; }
    LMGraphNodeLabelPosition labelPosition() const { return labelPosition_; }
    void setLabelPosition(LMGraphNodeLabelPosition position);
    unsigned lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(unsigned mode) { lineBreakMode_ = mode; }
    const LMGraphNodePtr& node() const { return node_; }
    void setNode(const LMGraphNodePtr& node);
    bool pulsating() const { return pulsating_; }
    // Starting restarts the ring at frame 6 (3 units out, alpha 0.9).
    void setPulsating(bool pulsating);
    bool shadow() const { return shadow_; }
    void setShadow(bool shadow) { shadow_ = shadow; }
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& color);
    LMGraphNodeShape shape() const { return shape_; }
    void setShape(LMGraphNodeShape shape) { shape_ = shape; }
    QSizeF size() const { return size_; }
    void setSize(QSizeF size) { size_ = size; }
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width) { strokeWidth_ = width; }
    double contentScaleFactor() const { return contentScaleFactor_; }
    QPointF positionInLayoutCoordinates() const { return position_; }
    void setPositionInLayoutCoordinates(QPointF position) { position_ = position; }

    // The picture for the next node texture (a null image: none); the texture is rebuilt with
    // it at the next frame, which consumes it.
    void setImage(const QImage& picture);
    QImage storedImageForTexture() const { return storedImageForTexture_; }
    // Whether a node texture exists (from the first frame on, with or without a picture).
    bool hasImage() const { return hasTexture_.load(); }
    EAGLTexture* texture() const { return texture_.get(); }
    EAGLTexture* labelTexture() const { return labelTexture_.get(); }

    // In layout units, around the position; the outline's outer half is not included.
    QRectF bounds() const;
    void setBounds(const QRectF& bounds);
    void applyAffineTransform(const QTransform& transform);
    bool containsPoint(QPointF point) const;

    // Pulses for the given time unless already pulsating. The stop runs on the main thread
    // later, through the change hook (see setChangeHook).
    void flashForTimeInterval(double seconds);
    // How delayed changes of this view are run; the graph view runs them under its lock.
    using ChangeHook = std::function<void(const std::function<void()>& change)>;
    void setChangeHook(ChangeHook hook) { changeHook_ = std::move(hook); }

    QString description() const;

    // OpenGL drawing, with the context current (inside the graph view's frame).
    void drawOnCurrentEAGLContext(bool withLabel, bool fakeAntialias);
    void drawLabelOnCurrentEAGLContext();
    // The same drawing, with the textured quads collected into a batch (the pulse ring draws
    // what the batch holds first, so that the order on screen stays the same).
    void addToBatch(LMQuadBatch& batch, bool fakeAntialias);
    void addLabelToBatch(LMQuadBatch& batch);
    // Textures are taken from this atlas when set (the graph view shares one among its nodes).
    void setTextureAtlas(std::shared_ptr<LMTextureAtlas> atlas) { atlas_ = std::move(atlas); }

    // QPainter drawing (used to build the textures).
    void drawOnCGContext(QPainter& painter, QPointF center, const QImage& picture,
                         LMGraphNodeLabelPosition labelPosition);
    void drawOnCGContext(QPainter& painter);
    void drawLabelOnCGContext(QPainter& painter, LMGraphNodeLabelPosition position);
    static void addRoundedRectangle(QPainterPath& path, const QRectF& rect, double radius);
    QSizeF labelSizeForPosition(LMGraphNodeLabelPosition position) const;
    QRectF labelBoundsForPosition(LMGraphNodeLabelPosition position, QSizeF textSize) const;

    // The pulse ring at frame c of its 25: how far out it stands and its alpha.
    struct PulseFrame {
        int growth;
        float alpha;
    };
    static PulseFrame pulseFrame(int frame);
    int pulsatingCount() const { return pulsatingCount_; }
    const QList<QColor>& shadowColorTable() const { return shadowColorTable_; }
    quint64 pulseCounter() const { return pulseCounter_; }

    // Drops both textures; they are built again at the next frame (with the context current).
    void releaseTextures();

    static inline const QString ArchiveClassName = QStringLiteral("LMGraphNodeView");
    QString archiveClassName() const override { return ArchiveClassName; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

protected:
    // Draws on top of the picture before the outline; the rectangle is the filled area.
    virtual void decorateCGContext(QPainter& painter, const QRectF& rect);

private:
    void setupDefaults();
    void prepareShadowColorTable();
    void updateNodeTextureWithImage(const QImage& picture);
    void updateLabelTexture();
    void setTexture(std::unique_ptr<EAGLTexture> texture);
    void updateNodeTextureIfNeeded();
    void drawPulseRing(bool fakeAntialias);
    QPointF nodeTextureOrigin() const;

    double cornerRadius_ = 8.0;
    QColor fillColor_;
    LMGraphNodeLabelPosition labelPosition_ = LMGraphNodeLabelPositionBottom;
    LMGraphNodePtr node_;
    bool pulsating_ = false;
    bool shadow_ = false;
    QColor shadowColor_;
    LMGraphNodeShape shape_ = LMGraphNodeShapeEllipse;
    QSizeF size_{DefaultSide, DefaultSide};
    double strokeWidth_ = 4.0;
    QFont font_;
    unsigned lineBreakMode_ = 0;
    double contentScaleFactor_ = 1.0;
    std::unique_ptr<EAGLTexture> labelTexture_;
    QPointF position_;
    quint64 pulseCounter_ = 0;
    QList<QColor> shadowColorTable_;
    QImage storedImageForTexture_;
    bool textureNeedsUpdate_ = false;
    std::unique_ptr<EAGLTexture> texture_;
    std::atomic<bool> hasTexture_{false};
    int pulsatingCount_ = 0;
    ChangeHook changeHook_;
    std::shared_ptr<LMTextureAtlas> atlas_;
};

using LMGraphNodeViewPtr = std::shared_ptr<LMGraphNodeView>;

} // namespace lumora
