/*
 * Runs views both off screen, one requested frame at a time, and on screen, where a display link
 * drives them from its own thread. A test that needs its own frame passes a lambda to
 * ScriptedGLView, which makes its context at construction and calls the lambda from render().
 * Tests that involve a second thread use atomics to fix the order of events, because the context
 * lock decides which thread may issue OpenGL calls.
 */
#include "graph/gl/GLTestSupport.h"

#include "graph/gl/GLDrawing.h"
#include "graph/gl/LMDisplayLink.h"

#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QOpenGLContext>
#include <QTest>
#include <QtGui/qopengl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumora;
using namespace lumora::test;

TEST(EAGLView, DrawsInTopLeftPixelCoordinates)
{
    ScriptedGLView view([](ScriptedGLView&) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 0, 0, 1);
        // The rectangle covers x 10 to 40 and y 20 to 60 from the top. With a bottom-left origin
        // it would fill rows 40 to 80 instead, and the red check at (11, 21) would find white.
        glDrawRect(true, 10, 20, 30, 40);
    });
    view.resize(200, 100);
    const QImage frame = view.renderFrameForTesting();
    saveArtifact(frame, QStringLiteral("eaglview-rect"));
    ASSERT_EQ(frame.size(), QSize(200, 100));
    EXPECT_TRUE(near(frame.pixelColor(11, 21), Qt::red));
    EXPECT_TRUE(near(frame.pixelColor(38, 58), Qt::red));
    EXPECT_TRUE(near(frame.pixelColor(9, 21), Qt::white));
    EXPECT_TRUE(near(frame.pixelColor(11, 61), Qt::white));
    EXPECT_EQ(view.backingWidth(), 200);
    EXPECT_EQ(view.backingHeight(), 100);
}

TEST(EAGLView, NewViewIsStoppedWithIntervalTwo)
{
    ScriptedGLView view;
    EXPECT_FALSE(view.isAnimating());
    ASSERT_NE(view.displayLink(), nullptr);
    EXPECT_TRUE(view.displayLink()->isPaused());
    EXPECT_EQ(view.frameInterval(), 2);
    // The context exists because ScriptedGLView prepares it in its constructor. The framebuffer is
    // a separate, later step.
    EXPECT_TRUE(view.hasContext());
    EXPECT_FALSE(view.isFramebufferPrepared());
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::white));
}

// Loading the OpenGL driver is a good part of a program's start: a view makes its context only
// when it is first shown.
TEST(EAGLView, TheContextComesUpWhenTheViewIsFirstShown)
{
    // A plain EAGLView is needed here, since ScriptedGLView would already have a context before
    // show().
    EAGLView view;
    view.resize(60, 40);
    EXPECT_FALSE(view.hasContext());
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.hasContext());
    EXPECT_TRUE(view.isFramebufferPrepared());
    EXPECT_FALSE(view.isRasterRendering()); // a plain view draws with OpenGL only
}

TEST(EAGLView, DrawViewBeforePreparationDrawsNothingAndTakesNoLock)
{
    ScriptedGLView view;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The lock is held by another thread because it is recursive: held by this thread, it would
    // let drawView() through and prove nothing.
    std::thread holder([&] {
        view.lockOpenGLContext();
        held = true;
        while (!release.load()) {
            std::this_thread::yield();
        }
        view.unlockOpenGLContext();
    });
    while (!held.load()) {
        std::this_thread::yield();
    }
    view.drawView(); // would block on the lock if it took it
    // This line is reached only if drawView() returned while the lock was held. If it blocked, the
    // test would hang rather than fail.
    release = true;
    holder.join();
    EXPECT_EQ(view.renders, 0);
}

TEST(EAGLView, ContextIsCurrentOnlyWhereTheLockIsHeld)
{
    ScriptedGLView view;
    EXPECT_FALSE(view.isContextActive());
    // The phases keep the other thread inside its lock while this one looks: it sets 1 once it
    // holds the lock, and waits for 2 before it lets go.
    std::atomic<int> phase{0};
    std::atomic<bool> activeOnThread{false};
    std::thread other([&] {
        view.lockOpenGLContext();
        view.lockOpenGLContext(); // recursive
        activeOnThread = view.isContextActive();
        phase = 1;
        while (phase.load() != 2) {
            std::this_thread::yield();
        }
        // Two holds need two releases, or the lock taken below by the main thread would never be
        // granted.
        view.unlockOpenGLContext();
        view.unlockOpenGLContext();
        phase = 3;
    });
    while (phase.load() != 1) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(activeOnThread.load());
    EXPECT_FALSE(view.isContextActive());
    phase = 2;
    other.join();
    view.lockOpenGLContext();
    EXPECT_TRUE(view.isContextActive());
    view.unlockOpenGLContext();
    EXPECT_FALSE(view.isContextActive());
}

TEST(EAGLView, EmptyViewGetsOnePixelProjection)
{
    // Starting from -1 makes the checks fail if the script never runs.
    GLint viewport[4] = {-1, -1, -1, -1};
    ScriptedGLView view([&](ScriptedGLView&) { glGetIntegerv(GL_VIEWPORT, viewport); });
    view.resize(0, 0);
    view.renderFrameForTesting();
    EXPECT_EQ(view.backingWidth(), 0);
    EXPECT_EQ(viewport[2], 1);
    EXPECT_EQ(viewport[3], 1);
}

TEST(EAGLView, DebugModeLogsFrameRateStartingAtZero)
{
    LogCapture log;
    ScriptedGLView view;
    view.resize(10, 10);
    view.setDebugMode(true);
    view.renderFrameForTesting();
    ASSERT_EQ(log.count(QStringLiteral("FPS = ")), 1);
    // The first frame has no earlier one to measure against, so its rate is 0.00. The second frame
    // adds one more line, which makes two.
    EXPECT_EQ(log.count(QStringLiteral("FPS = 0.00")), 1);
    view.renderFrameForTesting();
    EXPECT_EQ(log.count(QStringLiteral("FPS = ")), 2);
}

TEST(EAGLView, TakeScreenshotIsNotSupported)
{
    LogCapture log;
    EAGLView plain;
    EXPECT_TRUE(plain.takeScreenshot().isNull());
    EXPECT_EQ(log.count(QStringLiteral("[EAGLView takeScreenshot] not supported yet")), 1);
}

TEST(EAGLView, OpenGLErrorsAreDroppedOnLockAndReportedOnUnlock)
{
    LogCapture log;
    ScriptedGLView view;
    view.lockOpenGLContext();
    glEnable(0xFFFF); // GL_INVALID_ENUM
    view.lockOpenGLContext(); // a nested hold drops what is pending
    view.unlockOpenGLContext();
    EXPECT_EQ(log.count(QStringLiteral("OpenGL error")), 0);
    // This error is raised inside the outer hold with no nested lock after it, so it is still
    // pending when the outer unlock looks.
    glEnable(0xFFFF);
    view.unlockOpenGLContext();
    EXPECT_EQ(log.count(QStringLiteral("OpenGL error: GL_INVALID_ENUM (code = 1280)")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Stack trace corresponding to OpenGL errors:")), 1);
}

TEST(EAGLView, AnimatingRunsStepsOnTheLinkThreadAndShowsThem)
{
    // Declared before the view so that it outlives it: the script increments it on the link's
    // thread until the view's destructor invalidates the link.
    std::atomic<int> frames{0};
    ScriptedGLView view([&](ScriptedGLView&) {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ++frames;
    });
    view.resize(64, 48);
    // The view must be shown before it animates, because drawView() draws nothing until the
    // framebuffer is prepared.
    view.show();
    view.displayLink()->setRefreshRate(240);
    view.setFrameInterval(1);
    view.setAnimating(true);
    // Starting twice must count as once, so that the single stop below pauses the link.
    view.setAnimating(true);
    ASSERT_TRUE(waitUntil([&] { return frames.load() >= 3; }));
    view.setAnimating(false);
    EXPECT_TRUE(view.displayLink()->isPaused());
    // The widget shows the frames rendered on the other thread.
    ASSERT_TRUE(waitUntil([&] { return near(view.grab().toImage().pixelColor(30, 20), Qt::blue); }));
}
