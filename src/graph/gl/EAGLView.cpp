/*
 * Renders frames off screen, with OpenGL into a framebuffer object or with QPainter into an image,
 * and paints the latest finished one in the widget. ensurePrepared() settles which way is used,
 * reshape() sizes the backing, and drawView() fills backImage_, which publishBackImage() swaps
 * with frontImage_ before it asks for a repaint. Drawing runs under the context lock, whose holds
 * may nest; frameMutex_ guards the swap and the readers of the front image, and colorMutex_ the
 * background colour. drawView() does nothing until the view is prepared, and its OpenGL path has
 * no framebuffer before the first reshape().
 */
#include "graph/gl/EAGLView.h"

#include "graph/gl/GLErrors.h"
#include "graph/gl/LMDisplayLink.h"
#include "foundation/strings/LMObjectAdditions.h"
#include "platform/Log.h"

#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPaintEvent>
#include <QSurfaceFormat>
#include <QtGui/qopengl.h>

#include <algorithm>
#include <typeinfo>

namespace lumora {

namespace {

QSurfaceFormat viewFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // The matrix stack used here and the client-side vertex arrays used to draw textures do not
    // exist in a core profile.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    // No depth or stencil bits are needed: depth testing is switched off and the framebuffer
    // object is made without attachments.
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    return format;
}

} // namespace

QString EAGLView::className() const
{
    return unqualifiedClassName(typeid(*this));
}

EAGLView::EAGLView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, opaque_);

    displayLink_ = std::make_unique<LMDisplayLink>([this] { step(); });
    displayLink_->setFrameInterval(2);
    displayLink_->attachToScreen(screen());
}

// The display link's callback captures this view, so the link is invalidated before the context
// and the other members go.
EAGLView::~EAGLView()
{
    invalidateDisplayLink();
    releaseContext();
}

void EAGLView::invalidateDisplayLink()
{
    if (displayLink_) {
        displayLink_->invalidate();
    }
}

// Makes one attempt until setPreferredRenderer() resets contextTried_, so that a machine without
// OpenGL does not repeat the failure at each show or resize. The members are set only after both
// objects succeed: a non-null context_ comes with a valid surface_.
void EAGLView::ensureContext()
{
    if (contextTried_ || context_) {
        return;
    }
    contextTried_ = true;
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(viewFormat());
    if (!context->create()) {
        LMLog(QStringLiteral("[%1 init] cannot create an OpenGL context").arg(className()));
        return;
    }
    auto surface = std::make_unique<QOffscreenSurface>();
    // The surface takes the format the context really got, which may differ from the one
    // requested; the two must be compatible for makeCurrent() to work.
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid()) {
        LMLog(QStringLiteral("[%1 init] cannot create an offscreen surface").arg(className()));
        return;
    }
    context_ = std::move(context);
    surface_ = std::move(surface);
    {
        ContextLocker lock(*this);
        // glGetString() needs a current context. A null answer becomes an empty name, which
        // matches none of the software renderers and so counts as hardware.
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const QByteArray name = renderer ? QByteArray(renderer) : QByteArray();
        softwareRenderer_ = name.contains("llvmpipe") || name.contains("softpipe") ||
                            name.contains("Software Rasterizer") || name.contains("swrast");
    }
    displayLink_->attachToOpenGLView(this);
}

bool EAGLView::prepareContext()
{
    ensureContext();
    return context_ != nullptr;
}

// Takes the mutex directly instead of calling lockOpenGLContext(), since it makes the context
// current just to free the framebuffer and then destroys it. The context goes before the surface
// it was current on.
void EAGLView::releaseContext()
{
    std::lock_guard lock(glContextLock_);
    if (context_) {
        // The framebuffer's storage belongs to the context: it goes while the context is current.
        context_->makeCurrent(surface_.get());
        framebuffer_.reset();
        context_->doneCurrent();
    }
    framebuffer_.reset();
    context_.reset();
    surface_.reset();
}

// In Automatic mode the answer is meaningful only after ensureContext() has run, because a context
// not yet made looks the same as no OpenGL at all.
bool EAGLView::wantsRaster() const
{
    if (!canRenderWithoutOpenGL()) {
        return false;
    }
    switch (preferredRenderer_) {
    case Renderer::Raster:
        return true;
    case Renderer::OpenGL:
        return false;
    case Renderer::Automatic:
        // Without any OpenGL the map is still drawn.
        return softwareRenderer_ || !context_;
    }
    return false;
}

void EAGLView::setPreferredRenderer(Renderer renderer)
{
    if (renderer == preferredRenderer_) {
        return;
    }
    bool wasPrepared = false;
    {
        // The old choice is undone under the lock, so never in the middle of a frame.
        // contextTried_ is reset because the raster way releases the context, and a change back to
        // OpenGL has to make a new one.
        ContextLocker lock(*this);
        preferredRenderer_ = renderer;
        wasPrepared = framebufferPrepared_.exchange(false);
        raster_ = false;
        contextTried_ = false;
    }
    // A view in use is prepared again at once and reshaped, as a new context has no framebuffer
    // yet. One never prepared waits until it is shown.
    if (wasPrepared) {
        ensurePrepared();
        reshape();
    }
}

void EAGLView::setAnimating(bool animating)
{
    if (animating == animating_) {
        return;
    }
    animating_ = animating;
    if (!displayLink_) {
        return;
    }
    if (animating) {
        displayLink_->addToRunLoop();
    } else {
        displayLink_->removeFromRunLoop();
    }
}

int64_t EAGLView::frameInterval() const
{
    return displayLink_ ? displayLink_->frameInterval() : 0;
}

void EAGLView::setFrameInterval(int64_t interval)
{
    if (displayLink_) {
        displayLink_->setFrameInterval(interval);
    }
}

// Holds nest: the outermost one makes the context current, inner ones just count. The mutex must
// therefore allow the same thread to lock it again, as happens when reshape() calls
// setupTransformationMatrices().
void EAGLView::lockOpenGLContext()
{
    glContextLock_.lock();
    if (holdDepth_++ == 0 && context_) {
        // Another context of this thread (a web view's, say) gets its place back at the end.
        QOpenGLContext* current = QOpenGLContext::currentContext();
        previousContext_ = current != context_.get() ? current : nullptr;
        context_->makeCurrent(surface_.get());
        // Frames go into the framebuffer object and not onto the offscreen surface, so it is bound
        // whenever the context becomes current.
        if (framebuffer_) {
            framebuffer_->bind();
        }
    }
    // Old errors are dropped so that those reported at the unlock stem from this hold.
    glDrainErrors();
}

void EAGLView::unlockOpenGLContext()
{
    // Must come before doneCurrent(), since errors can be read only while the context is current.
    glReportErrors();
    if (--holdDepth_ == 0 && context_) {
        context_->doneCurrent();
        if (previousContext_ && previousContext_->surface()) {
            previousContext_->makeCurrent(previousContext_->surface());
        }
        previousContext_ = nullptr;
    }
    glContextLock_.unlock();
}

bool EAGLView::isContextActive() const
{
    return context_ && QOpenGLContext::currentContext() == context_.get();
}

void EAGLView::drawView()
{
    if (!framebufferPrepared_) {
        return;
    }
    ContextLocker lock(*this);
    const bool raster = raster_;
    if (!raster && !context_) {
        return;
    }
    // The exchange uses up one forced request. prepareFrame() stands left of the && so that it
    // also runs for a forced frame; its refusal then merely has no effect.
    const bool forced = frameForced_.exchange(false);
    if (!prepareFrame(forced) && !forced) {
        return;
    }
    if (debugMode_) {
        LMLog(QString::asprintf("FPS = %.2lf", estimateFPS()));
    }
    if (raster) {
        // At least 1 x 1, as an empty QImage is null and cannot be painted on. The check is needed
        // for each frame: the swap brings back an older image, which may still have the size from
        // before a resize.
        const QSize size(std::max(1, backingWidth_), std::max(1, backingHeight_));
        if (backImage_.size() != size || backImage_.format() != QImage::Format_ARGB32_Premultiplied) {
            backImage_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        }
        renderIntoImage(backImage_);
        publishBackImage();
        return;
    }
    render();
    glFlush();
    present();
}

// Called by drawView() with the context locked; what it leaves in the framebuffer is what
// present() reads back.
void EAGLView::render()
{
}

void EAGLView::renderIntoImage(QImage& image)
{
    image.fill(backgroundColor());
}

void EAGLView::step()
{
}

void EAGLView::present()
{
    if (!framebuffer_) {
        return;
    }
    const int w = framebuffer_->width();
    const int h = framebuffer_->height();
    if (backImage_.width() != w || backImage_.height() != h || backImage_.format() != QImage::Format_ARGB32_Premultiplied) {
        backImage_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    }
    // At four bytes a pixel the rows need no padding and match those of the QImage: 101 pixels
    // take 404 bytes in both.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA bytes are Qt's native 32-bit pixels on little-endian machines; the rows come out
    // top first because the projection renders the top of the view into the first row.
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, backImage_.bits());
    publishBackImage();
}

// Hands over a finished frame by swapping the two images, so the mutex is held only briefly and no
// pixels are copied. Repaints are merged: if three frames finish before the event loop runs, one
// call is queued and the newest frame is painted. The call clears updatePending_ before update(),
// so that a frame published after that queues a call of its own.
void EAGLView::publishBackImage()
{
    {
        std::lock_guard lock(frameMutex_);
        std::swap(frontImage_, backImage_);
    }
    framesDrawn_.fetch_add(1);
    if (!updatePending_.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                updatePending_.store(false);
                update();
            },
            Qt::QueuedConnection);
    }
}

QImage EAGLView::currentFrame() const
{
    std::lock_guard lock(frameMutex_);
    // A deep copy, so the caller's picture shares no pixels with the buffers that are drawn into
    // again.
    return frontImage_.copy();
}

// Draws a frame in the calling thread even if prepareFrame() declines, and returns it without
// waiting for a paint event. If drawing is not possible, the previous front image comes back,
// which may be null.
QImage EAGLView::renderFrameForTesting()
{
    ensurePrepared();
    if (backingWidth_ != width() || backingHeight_ != height() || (!raster_ && !framebuffer_)) {
        reshape();
    }
    frameForced_ = true;
    drawView();
    return currentFrame();
}

void EAGLView::ensurePrepared()
{
    if (!framebufferPrepared_) {
        prepareOpenGL();
    }
}

void EAGLView::reshape()
{
    // Held across both steps so that a frame drawn in another thread does not meet the new size
    // with the old framebuffer.
    ContextLocker lock(*this);
    backingWidth_ = std::max(0, width());
    backingHeight_ = std::max(0, height());
    setupTransformationMatrices();
}

void EAGLView::setupTransformationMatrices()
{
    if (!context_ || raster_) {
        return;
    }
    ContextLocker lock(*this);
    const int w = backingWidth_ > 0 ? backingWidth_ : 1;
    const int h = backingHeight_ > 0 ? backingHeight_ : 1;
    if (!framebuffer_ || framebuffer_->width() != w || framebuffer_->height() != h) {
        if (framebuffer_) {
            framebuffer_->release();
        }
        framebuffer_.reset();
        framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(w, h, QOpenGLFramebufferObject::NoAttachment,
                                                                   GL_TEXTURE_2D, GL_RGBA8);
        if (!framebuffer_->isValid()) {
            LMLog(QStringLiteral("[%1 reshape] cannot create a %2 x %3 framebuffer")
                      .arg(className())
                      .arg(w)
                      .arg(h));
            // Without a framebuffer present() publishes nothing, so the last frame stays on
            // screen, and the next reshape() tries again.
            framebuffer_.reset();
        } else {
            // The current hold bound the old framebuffer or none, so the new one is bound here;
            // later holds bind it when they lock.
            framebuffer_->bind();
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are swapped against a window's projection: the frame is read back row by
    // row into an image whose first row is the top of the view.
    glOrtho(0, w, 0, h, -1, 1);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The context is made before wantsRaster() is asked, because Automatic decides by the renderer's
// name. A fixed raster choice saves that step, provided the view can do without OpenGL.
void EAGLView::prepareOpenGL()
{
    const bool rasterOnly = canRenderWithoutOpenGL() && preferredRenderer_ == Renderer::Raster;
    if (!rasterOnly) {
        ensureContext();
    }
    if (wantsRaster()) {
        // The picture is drawn with QPainter: the context would only hold memory and threads.
        releaseContext();
        {
            ContextLocker lock(*this);
            raster_ = true;
        }
        // ensureContext() may have attached the link to the OpenGL view, whose context has just
        // been released.
        displayLink_->attachToScreen(screen());
        setAttribute(Qt::WA_OpaquePaintEvent, opaque_);
        framebufferPrepared_ = true;
        return;
    }
    // Neither way is open: framebufferPrepared_ stays false and drawView() keeps returning at
    // once.
    if (!context_) {
        return;
    }
    {
        ContextLocker lock(*this);
        setAttribute(Qt::WA_OpaquePaintEvent, opaque_);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
    }
    // Set last, because drawView() reads it before taking the lock and must find the setup
    // complete.
    framebufferPrepared_ = true;
}

// Measures the time since the previous call, so it gives a frame rate only when called once a
// frame: 0.04 seconds apart makes 25. The first call returns 0.
double EAGLView::estimateFPS()
{
    const auto now = std::chrono::steady_clock::now();
    double result = 0;
    if (hasLastUpdate_) {
        const double seconds = std::chrono::duration<double>(now - lastUpdatedAt_).count();
        result = seconds > 0 ? 1.0 / seconds : 0.0;
    }
    lastUpdatedAt_ = now;
    hasLastUpdate_ = true;
    return result;
}

QImage EAGLView::takeScreenshot()
{
    LMLog(QStringLiteral("[%1 takeScreenshot] not supported yet").arg(className()));
    return {};
}

void EAGLView::takeScreenshotToContext(QPainter& painter, const QPointF& point)
{
    const int w = backingWidth_;
    const int h = backingHeight_;
    if (w <= 0 || h <= 0) {
        return;
    }
    // The raster way has no framebuffer to read, so the last published frame serves as the
    // screenshot.
    if (raster_) {
        painter.drawImage(QRectF(point, QSizeF(w, h)), currentFrame());
        return;
    }
    if (!context_) {
        return;
    }
    QImage pixels(w, h, QImage::Format_RGBA8888_Premultiplied);
    pixels.fill(Qt::transparent);
    {
        ContextLocker lock(*this);
        if (!framebuffer_) {
            return;
        }
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, std::min(w, framebuffer_->width()), std::min(h, framebuffer_->height()), GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.bits());
    }
    painter.drawImage(QRectF(point, QSizeF(w, h)), pixels);
}

QColor EAGLView::backgroundColor() const
{
    std::lock_guard lock(colorMutex_);
    return backgroundColor_;
}

void EAGLView::setBackgroundColor(const QColor& color)
{
    std::lock_guard lock(colorMutex_);
    backgroundColor_ = color;
}

void EAGLView::setOpaque(bool opaque)
{
    opaque_ = opaque;
    // Tells Qt that paintEvent() covers all pixels, so the background is not erased before it.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void EAGLView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Held until the image is drawn, so that publishBackImage() cannot swap it away during the
    // painting.
    std::lock_guard lock(frameMutex_);
    if (frontImage_.isNull()) {
        painter.fillRect(event->rect(), backgroundColor());
        return;
    }
    if (opaque_) {
        // Replaces the pixels, alpha included, instead of blending the frame over what is already
        // there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    painter.drawImage(QPointF(0, 0), frontImage_);
}

void EAGLView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A view not on screen yet makes its drawing machinery when it is first shown: resizes reach
    // hidden views too (a parent drawn into a picture sends them their pending ones).
    if (!isVisible()) {
        return;
    }
    // Preparation comes first, since reshape() can make the framebuffer only once the context
    // exists.
    ensurePrepared();
    reshape();
    // A running render loop draws the new size at its next tick; a stopped one would leave
    // the old frame on screen.
    if (!animating_) {
        drawView();
    }
}

void EAGLView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ensurePrepared();
    // Resizes that arrived while the view was hidden were skipped, so the backing may still have
    // an old size or none.
    if (backingWidth_ != width() || backingHeight_ != height()) {
        reshape();
    }
    if (!animating_) {
        drawView();
    }
}

} // namespace lumora
