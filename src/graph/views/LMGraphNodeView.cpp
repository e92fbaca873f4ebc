/*
 * Keeps a graph node's look and place and turns them into pictures. A body bitmap and a label
 * bitmap are painted with QPainter, kept as sprites and reused until a setter drops them; the next
 * drawing makes what is missing. From there a sprite goes either through a texture to the current
 * OpenGL context or as a quad into an LMGraphFrame, and both ways share the pulse counter. size_
 * counts bitmap pixels while position_, bounds and labels use display units, contentScaleFactor_
 * pixels each. Archiving writes the lasting settings, and reading starts from the defaults.
 */
#include "graph/views/LMGraphNodeView.h"

#include "graph/gl/EAGLBitmapForTexture.h"
#include "graph/gl/EAGLTexture.h"
#include "graph/gl/GLDrawing.h"
#include "graph/gl/LMColorArchiving.h"
#include "graph/gl/LMTextureAtlas.h"
#include "graph/gl/TextDrawing.h"
#include "graph/views/LMGraphFrameGLPainter.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/Log.h"
#include "foundation/images/LMImageConversion.h"
#include "foundation/strings/LMObjectAdditions.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtGui/qopengl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace lumora {

namespace {

const QColor kOutlineColor = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f);
constexpr double kGlowBlur = 14.0;
constexpr double kLabelGap = 5.0;

QFont defaultLabelFont()
{
    QFont font = QGuiApplication::font();
    font.setBold(true);
    return font;
}

// A soft glow of the given colour around the shape: the shape drawn into its own layer,
// blurred with three box passes (close to a Gaussian of that blur), under the node.
void drawGlow(QPainter& painter, const QPainterPath& shape, const QColor& color, double blur)
{
    // A blur of 14 gives a margin of 21 pixels and, below, a radius of 4. Three passes spread the
    // shape by at most 3 * 4 = 12 pixels, so the glow fades out inside the layer.
    const int margin = static_cast<int>(std::ceil(blur * 1.5));
    const QRect area = painter.transform().mapRect(shape.boundingRect()).toAlignedRect().adjusted(-margin, -margin,
                                                                                                   margin, margin);
    if (area.isEmpty()) {
        return;
    }
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-area.topLeft());
        // Combining puts the caller's transform before the shift: shape points become device
        // pixels first, and then area's corner moves to the layer's origin.
        p.setTransform(painter.transform(), true);
        p.fillPath(shape, color);
    }
    const int radius = std::max(1, static_cast<int>(blur / 3.0));
    const int w = layer.width();
    const int h = layer.height();
    std::vector<int> alpha(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[y * w + x] = qAlpha(row[x]);
        }
    }
    std::vector<int> tmp(alpha.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                int n = 0;
                // The window is cut at the layer's edge and n counts only the pixels inside, so
                // the average is not lowered there: at x = 0 with radius 4 it takes 5 pixels
                // instead of 9.
                for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k, ++n) {
                    sum += alpha[y * w + k];
                }
                tmp[y * w + x] = sum / n;
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                int n = 0;
                for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k, ++n) {
                    sum += tmp[k * w + x];
                }
                alpha[y * w + x] = sum / n;
            }
        }
    }
    const QColor rgb = color.toRgb();
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha[y * w + x] * rgb.alpha() / 255;
            // The layer's format stores premultiplied colours, so red, green and blue must be
            // multiplied by the blurred alpha.
            row[x] = qPremultiply(qRgba(rgb.red(), rgb.green(), rgb.blue(), a));
        }
    }
    painter.save();
    // area is already in device pixels; with the transform left on, the layer would be moved and
    // scaled twice.
    painter.resetTransform();
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}

} // namespace

LMGraphNodeView::LMGraphNodeView()
{
    contentScaleFactor_ = 1.0;
}

LMGraphNodeView::LMGraphNodeView(QPointF position, QSizeF size, LMGraphNodePtr node)
    : LMGraphNodeView()
{
    setNode(node);
    setSize(size);
    position_ = position;
    setupDefaults();
}

LMGraphNodeView::LMGraphNodeView(QPointF position, LMGraphNodePtr node)
    : LMGraphNodeView(position, QSizeF(DefaultSide, DefaultSide), std::move(node))
{
}

LMGraphNodeView::~LMGraphNodeView() = default;

// Leaves node, position and size alone, which lets the constructor call it after setting them and
// initWithCoder before reading them.
void LMGraphNodeView::setupDefaults()
{
    labelPosition_ = LMGraphNodeLabelPositionBottom;
    lineBreakMode_ = 0;
    pulsatingCount_ = 0;
    dropBody();
    labelSprite_.reset();
    cornerRadius_ = 8.0;
    fillColor_ = QColor::fromRgbF(0.0f, 0.4078f, 0.6274f, 1.0f);
    font_ = defaultLabelFont();
    pulsating_ = false;
    strokeWidth_ = 4.0;
    shadow_ = false;
    shape_ = LMGraphNodeShapeEllipse;
}

void LMGraphNodeView::setFillColor(const QColor& color)
{
    if (color == fillColor_) {
        return;
    }
    fillColor_ = color;
    dropBody();
}

void LMGraphNodeView::setNode(const LMGraphNodePtr& node)
{
    if (node == node_) {
        return;
    }
    node_ = node;
    labelSprite_.reset();
}

void LMGraphNodeView::setLabelPosition(LMGraphNodeLabelPosition position)
{
    if (position == labelPosition_) {
        return;
    }
    const QSizeF oldBox = labelSizeForPosition(labelPosition_);
    labelPosition_ = position;
    // Top and bottom share one box, so moving between them only moves the finished label. For a 60
    // by 60 node at factor 1 that box is 120 by 30, while the centre's is 60 by 60 and needs the
    // text laid out again.
    if (labelSizeForPosition(position) != oldBox) {
        labelSprite_.reset();
    }
}

void LMGraphNodeView::setPulsating(bool pulsating)
{
    if (pulsating == pulsating_) {
        return;
    }
    // Starts the ring partway out: step 6 gives a growth of 3 at alpha 0.9. The colour table is
    // built last because it depends on pulsating_.
    pulsatingCount_ = 6;
    pulsating_ = pulsating;
    prepareShadowColorTable();
}

void LMGraphNodeView::setShadowColor(const QColor& color)
{
    if (color == shadowColor_) {
        return;
    }
    shadowColor_ = color;
    prepareShadowColorTable();
}

void LMGraphNodeView::setImage(const QImage& picture)
{
    // Only noted here; the flag makes updateNodeTextureIfNeeded redraw even a body that exists,
    // and the old one is shown until then.
    storedImageForTexture_ = picture;
    textureNeedsUpdate_ = true;
}

void LMGraphNodeView::dropBody()
{
    // A texture made from the old body stays until the next drawing on its context replaces it.
    bodySprite_.reset();
    hasBody_ = false;
}

// Sprites must go together with the textures: the drawing methods make a texture only for a sprite
// they have not seen, so a kept sprite with its texture gone would no longer be drawn.
void LMGraphNodeView::releaseTextures()
{
    dropBody();
    labelSprite_.reset();
    texture_.reset();
    labelTexture_.reset();
}

QRectF LMGraphNodeView::bounds() const
{
    const double w = size_.width() / contentScaleFactor_;
    const double h = size_.height() / contentScaleFactor_;
    return QRectF(position_.x() - w / 2, position_.y() - h / 2, w, h);
}

void LMGraphNodeView::setBounds(const QRectF& bounds)
{
    position_ = bounds.center();
    size_ = bounds.size();
}

void LMGraphNodeView::applyAffineTransform(const QTransform& t)
{
    // Only the centre is mapped, so zooming a layout spreads the nodes without resizing them.
    position_ = QPointF(t.m11() * position_.x() + t.m21() * position_.y() + t.dx(),
                        t.m12() * position_.x() + t.m22() * position_.y() + t.dy());
}

bool LMGraphNodeView::containsPoint(QPointF p) const
{
    const QRectF b = bounds();
    if (p.x() < b.left() || p.x() > b.right() || p.y() < b.top() || p.y() > b.bottom()) {
        return false;
    }
    // The cut-off corners of a rounded rectangle count as inside too.
    if (shape_ == LMGraphNodeShapeRectangle || shape_ == LMGraphNodeShapeRoundedRectangle) {
        return true;
    }
    // Offsets are measured in whole widths and heights, so the ellipse's edge lies at 0.5 and its
    // square at 0.25. With a width of 60 at factor 1, a point 30 right of the centre gives exactly
    // 0.25 and is outside.
    const double dx = (position_.x() - p.x()) * contentScaleFactor_ / size_.width();
    const double dy = (position_.y() - p.y()) * contentScaleFactor_ / size_.height();
    return dx * dx + dy * dy < 0.25;
}

void LMGraphNodeView::flashForTimeInterval(double seconds)
{
    if (pulsating_) {
        return;
    }
    setPulsating(true);
    // The timer holds no ownership, so a view destroyed meanwhile is skipped. The view must be
    // held by a shared_ptr, or weak is empty and the pulsation is not ended here.
    std::weak_ptr<LMGraphNodeView> weak = weak_from_this();
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000.0)), qApp, [weak] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // stop refers to the local self, so a hook has to call it before returning, not store it.
        const auto stop = [&self] { self->setPulsating(false); };
        if (self->changeHook_) {
            self->changeHook_(stop);
        } else {
            stop();
        }
    });
}

QString LMGraphNodeView::description() const
{
    return QStringLiteral("<%1: 0x%2 for %3>")
        .arg(unqualifiedClassName(typeid(*this)))
        .arg(reinterpret_cast<quintptr>(this), 0, 16)
        .arg(node_ ? node_->description() : QStringLiteral("(null)"));
}

// Alpha climbs from 0 to 1 in sevenths and back to one seventh, 14 colours in all. The end values
// are not repeated, so stepping round the table pulses evenly. It is empty unless a valid colour
// and pulsation are both set.
void LMGraphNodeView::prepareShadowColorTable()
{
    shadowColorTable_.clear();
    if (!shadowColor_.isValid() || !pulsating_) {
        return;
    }
    const QColor rgb = shadowColor_.toRgb();
    for (int i = 0; i <= 7; ++i) {
        shadowColorTable_.append(QColor::fromRgbF(rgb.redF(), rgb.greenF(), rgb.blueF(), static_cast<float>(i / 7.0)));
    }
    for (int i = 6; i >= 1; --i) {
        shadowColorTable_.append(shadowColorTable_.at(i));
    }
}

// The radius may be at most half the shorter side, or i turns inside out. In Qt's angles a
// negative sweep runs clockwise, so each arc starts where the line before it ended: a 40 wide top
// edge with radius 8 runs from 8 to 32.
void LMGraphNodeView::addRoundedRectangle(QPainterPath& path, const QRectF& r, double radius)
{
    // Tangent arcs through each corner: quarter circles of the radius.
    const QRectF i = r.adjusted(radius, radius, -radius, -radius);
    const double d = 2 * radius;
    path.moveTo(i.left(), r.top());
    path.lineTo(i.right(), r.top());
    path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    path.lineTo(r.right(), i.bottom());
    path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
    path.lineTo(i.left(), r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    path.lineTo(r.left(), i.top());
    path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    path.closeSubpath();
}

QSizeF LMGraphNodeView::labelSizeForPosition(LMGraphNodeLabelPosition position) const
{
    const double w = size_.width() / contentScaleFactor_;
    const double h = size_.height() / contentScaleFactor_;
    switch (position) {
    case LMGraphNodeLabelPositionCenter:
        return QSizeF(w, h);
    case LMGraphNodeLabelPositionTop:
    case LMGraphNodeLabelPositionBottom:
        return QSizeF(2 * w, h / 2);
    default:
        LMLog(QStringLiteral("invalid label position in LMGraphNodeView.draw:withLabelPosition:"));
        return QSizeF(w, h);
    }
}

// With y growing downwards, a node 60 high at y 100 and a label 20 high give a top edge of 135 for
// the bottom position and 45 for the top one.
QRectF LMGraphNodeView::labelBoundsForPosition(LMGraphNodeLabelPosition position, QSizeF t) const
{
    const double h = size_.height() / contentScaleFactor_;
    const double x = position_.x();
    const double y = position_.y();
    switch (position) {
    case LMGraphNodeLabelPositionBottom:
        return QRectF(x - t.width() / 2, y + h / 2 + kLabelGap, t.width(), t.height());
    case LMGraphNodeLabelPositionTop:
        return QRectF(x - t.width() / 2, y - h / 2 - kLabelGap - t.height(), t.width(), t.height());
    default:
        return QRectF(x - t.width() / 2, y - t.height() / 2, t.width(), t.height());
    }
}

// Does nothing here. It is called after the picture and before the outline, with the fill's
// rectangle and the picture's clip already removed.
void LMGraphNodeView::decorateCGContext(QPainter&, const QRectF&)
{
}

void LMGraphNodeView::drawOnCGContext(QPainter& painter)
{
    drawOnCGContext(painter, position_, QImage(), labelPosition_);
}

// The body is placed around center in size_ units, but the label goes by position_ in display
// units; a caller with another centre therefore passes None, as updateNodeTextureWithImage does.
void LMGraphNodeView::drawOnCGContext(QPainter& painter, QPointF center, const QImage& picture,
                                      LMGraphNodeLabelPosition labelPosition)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size_.width();
    const double h = size_.height();
    const QRectF r(center.x() - w / 2, center.y() - h / 2, w, h);
    QPainterPath path;
    switch (shape_) {
    case LMGraphNodeShapeEllipse:
        path.addEllipse(r);
        break;
    case LMGraphNodeShapeRectangle:
        path.addRect(r);
        break;
    case LMGraphNodeShapeRoundedRectangle:
        addRoundedRectangle(path, r, cornerRadius_ * contentScaleFactor_);
        break;
    }

    const double s = strokeWidth_ * contentScaleFactor_;
    // The outline is stroked half inside and half outside path, so ellipse and rectangle are
    // filled out to its outer edge: 2 units further on each side for a stroke of 4.
    const QRectF f = r.adjusted(-s / 2, -s / 2, s / 2, s / 2);
    QPainterPath fill;
    switch (shape_) {
    case LMGraphNodeShapeRectangle:
        fill.addRect(f);
        break;
    case LMGraphNodeShapeRoundedRectangle:
        fill = path;
        break;
    case LMGraphNodeShapeEllipse:
        fill.addEllipse(f);
        break;
    }
    if ((pulsating_ || shadow_) && shadowColor_.isValid()) {
        QColor glow = shadowColor_;
        if (pulsating_ && !shadowColorTable_.isEmpty()) {
            pulseCounter_ = (pulseCounter_ + 1) % static_cast<quint64>(shadowColorTable_.size());
            glow = shadowColorTable_.at(static_cast<qsizetype>(pulseCounter_));
        }
        drawGlow(painter, fill, glow, kGlowBlur);
    }
    painter.fillPath(fill, fillColor_);

    if (!picture.isNull()) {
        // The clip keeps the picture inside the shape and must be undone before the outline, whose
        // outer half it would cut off.
        painter.save();
        painter.setClipPath(path, Qt::IntersectClip);
        // Drawn at the picture's display size, which a cover-scaled picture keeps apart from
        // its bitmap's.
        const QSizeF display = imageDisplaySize(picture);
        const double pw = display.width();
        const double ph = display.height();
        // Rounded down to whole units: a centre of 32 and a width of 45 start at 9 instead of 9.5,
        // which would smear the picture over neighbouring pixels.
        painter.drawImage(QRectF(std::floor(center.x() - pw / 2), std::floor(center.y() - ph / 2), pw, ph),
                          cgImage(picture));
        painter.restore();
    }

    decorateCGContext(painter, f);

    QPen outline(kOutlineColor, s);
    painter.strokePath(path, outline);
    painter.restore();
    drawLabelOnCGContext(painter, labelPosition);
}

void LMGraphNodeView::drawLabelOnCGContext(QPainter& painter, LMGraphNodeLabelPosition position)
{
    if (position == LMGraphNodeLabelPositionNone || !node_ || node_->name().isEmpty()) {
        return;
    }
    painter.save();
    const QString& name = node_->name();
    const QSizeF box = labelSizeForPosition(position);
    const QSizeF t = TextDrawing::sizeWithFont(name, font_, box, lineBreakMode_);
    const QRectF where = labelBoundsForPosition(position, t);
    painter.setPen(QColor(0, 0, 0, 85));
    TextDrawing::drawInRect(painter, name, where.translated(1.0, 1.0), font_, lineBreakMode_, TextAlignmentCenter);
    painter.setPen(Qt::white);
    TextDrawing::drawInRect(painter, name, where, font_, lineBreakMode_, TextAlignmentCenter);
    painter.restore();
}

void LMGraphNodeView::updateNodeTextureWithImage(const QImage& picture)
{
    dropBody();
    if (!node_) {
        return;
    }
    const double s = strokeWidth_ * contentScaleFactor_;
    const double w = size_.width();
    const double h = size_.height();
    // Half the stroke lies outside the shape, so a size of 60 and a stroke of 4 need 64 by 64.
    EAGLBitmapForTexture bitmap(QSizeF(w + s, h + s));
    const bool shadow = shadow_;
    const bool pulsating = pulsating_;
    // A glow would be cut off at the bitmap's edge and frozen into the sprite. The members are put
    // back directly, since setPulsating would restart the pulse.
    shadow_ = false;
    pulsating_ = false;
    drawOnCGContext(*bitmap.context(), QPointF((w + s) / 2, (h + s) / 2), picture, LMGraphNodeLabelPositionNone);
    shadow_ = shadow;
    pulsating_ = pulsating;
    bodySprite_ = LMSprite::fromBitmap(bitmap);
    hasBody_ = true;
}

void LMGraphNodeView::updateLabelTexture()
{
    labelSprite_.reset();
    if (!node_ || node_->name().isEmpty()) {
        return;
    }
    const auto bitmap = EAGLTexture::bitmapForString(node_->name(), labelSizeForPosition(labelPosition_), Qt::black,
                                                     font_, lineBreakMode_, QColor(), QSizeF(0, 0), 0.0);
    labelSprite_ = LMSprite::fromBitmap(*bitmap);
}

void LMGraphNodeView::drawLabelOnCurrentEAGLContext()
{
    if (!labelSprite_) {
        updateLabelTexture();
    }
    if (!labelSprite_) {
        return;
    }
    // The weak pointer tells whether the texture belongs to this sprite without keeping an old
    // sprite alive.
    if (labelTextureSprite_.lock() != labelSprite_) {
        labelTexture_ = EAGLTexture::fromSprite(*labelSprite_, atlas_);
        labelTextureSprite_ = labelSprite_;
    }
    if (!labelTexture_) {
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    labelTexture_->drawAtPoint(labelBoundsForPosition(labelPosition_, labelSprite_->displaySize()).topLeft());
    glDisable(GL_TEXTURE_2D);
}

// c must lie in 0 to 24. Up to 11 the ring grows by one unit every second step; from 12 it stays
// at 6 and fades: 13 is still held at 0.9, 18 gives 0.5 and 24 gives 0.
LMGraphNodeView::PulseFrame LMGraphNodeView::pulseFrame(int c)
{
    if (c <= 11) {
        return {c / 2, 0.9f};
    }
    const float fading = static_cast<float>(24 - c) / 12.0f;
    return {6, fading < 0.9f ? fading : 0.9f};
}

void LMGraphNodeView::updateNodeTextureIfNeeded()
{
    // The picture serves one drawing and is then let go. Without a node no sprite comes out, so
    // each call tries again.
    if (!bodySprite_ || textureNeedsUpdate_) {
        updateNodeTextureWithImage(storedImageForTexture_);
        storedImageForTexture_ = QImage();
        textureNeedsUpdate_ = false;
    }
}

QPointF LMGraphNodeView::nodeTextureOrigin() const
{
    const QSizeF d = bodySprite_->displaySize();
    return QPointF(position_.x() - d.width() / 2, position_.y() - d.height() / 2);
}

// Moves the pulse on by one step, so call it once per drawn frame; after step 24 it starts again
// at 0.
LMGraphFrame::Ring LMGraphNodeView::nextPulseRing(bool fakeAntialias)
{
    const PulseFrame frame = pulseFrame(pulsatingCount_);
    LMGraphFrame::Ring ring;
    ring.shape = shape_;
    ring.centerX = static_cast<float>(position_.x());
    ring.centerY = static_cast<float>(position_.y());
    ring.radiusX = static_cast<float>(size_.width() / 2 / contentScaleFactor_ + frame.growth);
    ring.radiusY = static_cast<float>(size_.height() / 2 / contentScaleFactor_ + frame.growth);
    ring.alpha = frame.alpha;
    ring.cornerRadius = static_cast<float>(cornerRadius_);
    ring.fakeAntialias = fakeAntialias;
    ++pulsatingCount_;
    if (pulsatingCount_ > 24) {
        pulsatingCount_ = 0;
    }
    return ring;
}

void LMGraphNodeView::drawOnCurrentEAGLContext(bool withLabel, bool fakeAntialias)
{
    updateNodeTextureIfNeeded();
    if (bodySprite_ && textureSprite_.lock() != bodySprite_) {
        texture_ = EAGLTexture::fromSprite(*bodySprite_, atlas_);
        textureSprite_ = bodySprite_;
    }
    if (bodySprite_ && texture_) {
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        texture_->drawAtPoint(nodeTextureOrigin());
        glDisable(GL_TEXTURE_2D);
    }
    if (pulsating_) {
        LMGraphFrameGLPainter::drawRing(nextPulseRing(fakeAntialias));
    }
    if (withLabel) {
        drawLabelOnCurrentEAGLContext();
    }
}

void LMGraphNodeView::addToFrame(LMGraphFrame& frame, bool fakeAntialias)
{
    updateNodeTextureIfNeeded();
    LMGraphFrame::Body body;
    if (bodySprite_) {
        body.quad = LMGraphFrame::Quad{bodySprite_, nodeTextureOrigin()};
    }
    if (pulsating_) {
        body.ring = nextPulseRing(fakeAntialias);
    }
    if (body.quad || body.ring) {
        frame.bodies.push_back(std::move(body));
    }
}

void LMGraphNodeView::addLabelToFrame(LMGraphFrame& frame)
{
    if (!labelSprite_) {
        updateLabelTexture();
    }
    if (labelSprite_) {
        const QSizeF d = labelSprite_->displaySize();
        frame.labels.push_back({labelSprite_, labelBoundsForPosition(labelPosition_, d).topLeft()});
    }
}

// The keys must match those in initWithCoder. Font, shadow, pulsation and picture are not written.
void LMGraphNodeView::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeConditionalObject(QStringLiteral("node"), node_);
    coder.encodePoint(QStringLiteral("position"), position_);
    coder.encodeReal(QStringLiteral("cornerRadius"), cornerRadius_);
    coder.encodeValue(QStringLiteral("fillColor"), archiveValueOfColor(fillColor_));
    coder.encodeInteger(QStringLiteral("labelPosition"), labelPosition_);
    coder.encodeInteger(QStringLiteral("lineBreakMode"), lineBreakMode_);
    coder.encodeInteger(QStringLiteral("shape"), shape_);
    coder.encodeSize(QStringLiteral("size"), size_);
    coder.encodeReal(QStringLiteral("strokeWidth"), strokeWidth_);
}

bool LMGraphNodeView::initWithCoder(KeyedUnarchiver& coder)
{
    // Must come first: a missing colour, label position or stroke width keeps its default, and the
    // sprites are dropped, so the fields can be set directly. A missing corner radius becomes 0
    // instead, and a missing size an invalid one.
    setupDefaults();
    node_ = coder.decodeObjectOf<LMGraphNode>(QStringLiteral("node"));
    position_ = coder.decodePoint(QStringLiteral("position")).value_or(QPointF());
    cornerRadius_ = coder.decodeReal(QStringLiteral("cornerRadius")).value_or(0.0);
    if (const std::optional<QColor> color = colorOfArchiveValue(coder.decodeValue(QStringLiteral("fillColor")))) {
        fillColor_ = *color;
    }
    // Numbers that name no label position or shape are not taken.
    if (const std::optional<qint64> position = coder.decodeInteger(QStringLiteral("labelPosition"));
        position && *position >= LMGraphNodeLabelPositionNone && *position <= LMGraphNodeLabelPositionBottom) {
        labelPosition_ = LMGraphNodeLabelPosition(*position);
    }
    const qint64 lineBreakMode = coder.decodeInteger(QStringLiteral("lineBreakMode")).value_or(0);
    // Checked before the cast, as a negative number would turn into a huge unsigned one.
    lineBreakMode_ = lineBreakMode >= 0 && lineBreakMode <= 5 ? unsigned(lineBreakMode) : 0u;
    const qint64 shape = coder.decodeInteger(QStringLiteral("shape")).value_or(LMGraphNodeShapeEllipse);
    shape_ = shape >= LMGraphNodeShapeEllipse && shape <= LMGraphNodeShapeRoundedRectangle ? LMGraphNodeShape(shape)
                                                                                          : LMGraphNodeShapeEllipse;
    size_ = coder.decodeSize(QStringLiteral("size")).value_or(QSizeF());
    if (const std::optional<double> width = coder.decodeReal(QStringLiteral("strokeWidth"))) {
        strokeWidth_ = *width;
    }
    return true;
}

} // namespace lumora
