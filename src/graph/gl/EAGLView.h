#pragma once

#include "platform/KeyedArchiving.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>


class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QPainter;

namespace lumora {

class LMDisplayLink;

// The base of the map's OpenGL views. It owns one fixed-function OpenGL context, guarded by one
// recursive lock: the context is made current when the lock is first taken on a thread and
// released when that thread's last hold goes, so it is never current on two threads. Frames
// are rendered into an offscreen framebuffer on whichever thread holds the lock (the display
// link's, normally) and read back into an image that the widget paints, so that overlay
// widgets compose above the map and grab() shows it.
//
// The context comes up when the view is first shown (or first asked for a frame), not when it
// is made: loading the OpenGL driver is a good part of a program's start. Where the driver
// turns out to be a software renderer and the subclass can draw its frames with QPainter
// (canRenderWithoutOpenGL), the frames are drawn into the image directly and the context is
// given up again: the same picture, without rasterising every primitive and reading it back.
//
// The projection has its origin at the top left, y growing downwards, one unit per pixel.
//
// Archive: "animating", "debugMode" and "backgroundColor" (white when absent); a view read
// back with "animating" runs its render loop.
class EAGLView : public QWidget, public KeyedArchiving {
    Q_OBJECT

public:
    explicit EAGLView(QWidget* parent = nullptr);
    ~EAGLView() override;

    // Holds the context lock for a scope.
    class ContextLocker {
    public:
        explicit ContextLocker(EAGLView& view)
            : view_(view)
        {
            view_.lockOpenGLContext();
        }
        ~ContextLocker() { view_.unlockOpenGLContext(); }
        ContextLocker(const ContextLocker&) = delete;
        ContextLocker& operator=(const ContextLocker&) = delete;

    private:
        EAGLView& view_;
    };

    // How frames are made. Automatic: with OpenGL, unless it is a software renderer and the
    // view can draw without it.
    enum class Renderer { Automatic, OpenGL, Raster };
    Renderer preferredRenderer() const { return preferredRenderer_; }
    // Takes effect from the next preparation (at once for a view not shown yet).
    void setPreferredRenderer(Renderer renderer);
    // Whether frames are drawn with QPainter (known once the view is prepared).
    bool isRasterRendering() const { return raster_.load(); }
    // Whether the OpenGL driver is a software renderer (known once a context was made).
    bool hasSoftwareRenderer() const { return softwareRenderer_; }
    // Frames drawn and presented since the view was made.
    int64_t framesDrawn() const { return framesDrawn_.load(); }

    bool isAnimating() const { return animating_; }
    void setAnimating(bool animating);
    int64_t frameInterval() const;
    void setFrameInterval(int64_t interval);
    // Stops the render loop for good and joins its thread: once it returns, no frame is in
    // flight on it. A subclass whose step() or render() use its own members calls it first in
    // its destructor, and so does an owner whose objects the frames read.
    void invalidateDisplayLink();

    // One frame: prepareFrame(), then render() with the context current and the lock held (or
    // renderIntoImage()), then presentation. Nothing happens before prepareOpenGL().
    virtual void drawView();
    // One display-link tick.
    virtual void step();

    void reshape();
    void prepareOpenGL();
    void setupTransformationMatrices();
    bool isFramebufferPrepared() const { return framebufferPrepared_; }

    void lockOpenGLContext();
    void unlockOpenGLContext();
    bool hasContext() const { return context_ != nullptr; }
    // Makes the context now if there is none yet (on the main thread; preparation does it when
    // the view is first shown); answers whether there is one.
    bool prepareContext();
    // Whether the view's context is current on the calling thread.
    bool isContextActive() const;

    double estimateFPS();
    QImage takeScreenshot();
    void takeScreenshotToContext(QPainter& painter, const QPointF& point);

    bool isFlipped() const { return true; }
    QColor backgroundColor() const;
    virtual void setBackgroundColor(const QColor& color);
    bool debugMode() const { return debugMode_; }
    void setDebugMode(bool debugMode) { debugMode_ = debugMode; }
    QLabel* fpsLabel() const { return fpsLabel_; }
    void setFpsLabel(QLabel* label) { fpsLabel_ = label; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    LMDisplayLink* displayLink() const { return displayLink_.get(); }
    int backingWidth() const { return backingWidth_; }
    int backingHeight() const { return backingHeight_; }

    // The class name without its namespace, as log lines show it.
    QString className() const;

    // The last presented frame.
    QImage currentFrame() const;
    // Renders one frame on the calling thread and answers its pixels (a test and benchmark
    // hook); prepares the view first when needed.
    QImage renderFrameForTesting();

    QString archiveClassName() const override { return QStringLiteral("EAGLView"); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

protected:
    // Called by drawView() with the lock held, before anything is drawn; answers false when
    // the frame would show what is on screen already, which then stays. A forced frame (a
    // test's, say) is drawn whatever the answer.
    virtual bool prepareFrame(bool forced)
    {
        (void)forced;
        return true;
    }
    // What a frame draws, with the context current and the lock held.
    virtual void render();
    // Whether renderIntoImage() can draw every frame.
    virtual bool canRenderWithoutOpenGL() const { return false; }
    // What a frame draws when frames are drawn with QPainter, with the lock held: the whole
    // image, of the backing size and a 32-bit premultiplied format.
    virtual void renderIntoImage(QImage& image);

    // Reads the archive's own keys except "animating", which it answers (false when absent);
    // a subclass reads its keys and starts the render loop last.
    bool decodeViewKeys(KeyedUnarchiver& coder);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void present();
    void publishBackImage();
    void ensurePrepared();
    // Makes the context (on the main thread), once, and learns what renders with it.
    void ensureContext();
    void releaseContext();
    bool wantsRaster() const;

    bool animating_ = false;
    QColor backgroundColor_{Qt::white};
    int backingWidth_ = 0;
    int backingHeight_ = 0;
    std::atomic<bool> debugMode_{false};
    QPointer<QLabel> fpsLabel_;
    std::chrono::steady_clock::time_point lastUpdatedAt_{};
    bool hasLastUpdate_ = false;
    std::unique_ptr<LMDisplayLink> displayLink_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
    bool contextTried_ = false;
    bool softwareRenderer_ = false;
    Renderer preferredRenderer_ = Renderer::Automatic;
    std::atomic<bool> raster_{false};
    std::atomic<int64_t> framesDrawn_{0};
    std::atomic<bool> frameForced_{false};
    mutable std::mutex colorMutex_;
    std::recursive_mutex glContextLock_;
    int holdDepth_ = 0;
    QOpenGLContext* previousContext_ = nullptr;
    std::atomic<bool> opaque_{true};
    std::atomic<bool> framebufferPrepared_{false};

    // Presentation: the render thread fills the back image and swaps it to the front.
    mutable std::mutex frameMutex_;
    QImage frontImage_;
    QImage backImage_;
    std::atomic<bool> updatePending_{false};
};

} // namespace lumora
