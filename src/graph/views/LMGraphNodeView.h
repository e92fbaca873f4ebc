#pragma once

#include "graph/gl/LMSprite.h"
#include "graph/model/LMGraphNode.h"
#include "graph/views/LMGraphFrame.h"
#include "graph/views/LMGraphNodeShape.h"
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
class LMTextureAtlas;

// The look of one graph node on the map: a filled disc, rectangle or rounded rectangle holding
// the node's picture clipped to the shape, a grey outline, the node's name as a label, a grey
// ring that pulses while the node waits for an answer, and a hit test.
//
// It is not a widget: the graph view positions it in layout coordinates, puts it into its
// frames and asks it what lies under the mouse. The body (shape, picture, outline) is drawn
// once with QPainter into a sprite, and the label into a second one; both are drawn again
// only when the look changes (a new picture, another colour or name).
//
// Threads: the sprites are drawn on the thread that builds the graph view's frame (the render
// thread, normally) while it holds the graph view's map lock; the setters run on the main
// thread. The view locks nothing itself: callers change it under the graph view's map lock
// (LMGraphView::MapLocker), so that a frame never sees a half-changed view. Subclasses override
// decorateCGContext(), which runs where the sprites are drawn.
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
    // Whether the body has been drawn (from the first frame on, with or without a picture).
    bool hasImage() const { return hasBody_.load(); }
    const LMSpritePtr& bodySprite() const { return bodySprite_; }
    const LMSpritePtr& labelSprite() const { return labelSprite_; }
    // The textures of the drawing on the current context (drawOnCurrentEAGLContext).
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

    // The view's share of a frame of the graph view, built under its map lock: the body (and
    // the pulse ring, which moves on a step) and the label. Stale sprites are drawn first.
    void addToFrame(LMGraphFrame& frame, bool fakeAntialias);
    void addLabelToFrame(LMGraphFrame& frame);

    // OpenGL drawing on the current context, outside a graph view (the sprites are drawn and
    // made textures first when needed).
    void drawOnCurrentEAGLContext(bool withLabel, bool fakeAntialias);
    void drawLabelOnCurrentEAGLContext();
    // Those textures are taken from this atlas when set.
    void setTextureAtlas(std::shared_ptr<LMTextureAtlas> atlas) { atlas_ = std::move(atlas); }

    // QPainter drawing (used to draw the sprites).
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

    // Drops both sprites (and the textures made from them, which needs their context current
    // when there are any); they are drawn again for the next frame.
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
    void dropBody();
    void updateNodeTextureIfNeeded();
    // The ring at the current pulse frame; the pulse moves on one frame.
    LMGraphFrame::Ring nextPulseRing(bool fakeAntialias);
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
    LMSpritePtr labelSprite_;
    std::unique_ptr<EAGLTexture> labelTexture_;
    std::weak_ptr<const LMSprite> labelTextureSprite_;
    QPointF position_;
    quint64 pulseCounter_ = 0;
    QList<QColor> shadowColorTable_;
    QImage storedImageForTexture_;
    bool textureNeedsUpdate_ = false;
    LMSpritePtr bodySprite_;
    std::atomic<bool> hasBody_{false};
    std::unique_ptr<EAGLTexture> texture_;
    std::weak_ptr<const LMSprite> textureSprite_;
    int pulsatingCount_ = 0;
    ChangeHook changeHook_;
    std::shared_ptr<LMTextureAtlas> atlas_;
};

using LMGraphNodeViewPtr = std::shared_ptr<LMGraphNodeView>;

} // namespace lumora
