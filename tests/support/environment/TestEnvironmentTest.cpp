// Proves that the test session (scripts/test) gives later tests what they rely on: a real X
// display, a fixed-function OpenGL context usable from another thread, a PulseAudio null sink
// as the default sink, a session bus and an unlocked Secret Service.

#include "support/PrivateDisplay.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Runs a program of the session and answers its standard output; fails the test when it does
// not end well within a few seconds (a locked keyring would wait for a prompt forever).
QString run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(TestEnvironment, AWindowCanBeShownAndItsPixelsRead)
{
    // The X server's own pixels are read back: no window of another test process may lie on top.
    LUMORA_REQUIRE_PRIVATE_DISPLAY();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "tests run under Xvfb, not offscreen";
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 60));
    window.setPalette(palette);
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(lumora::test::waitUntil([&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }));

    const QImage grabbed = window.grab().toImage();
    EXPECT_EQ(grabbed.size(), QSize(120, 80) * window.devicePixelRatio());
    EXPECT_EQ(grabbed.pixelColor(60, 40), QColor(200, 30, 60));

    // The X server itself holds the pixels, not only Qt's backing store (once the flush is through).
    QImage fromServer;
    EXPECT_TRUE(lumora::test::waitUntil([&] {
        fromServer = window.screen()->grabWindow(window.winId()).toImage();
        return !fromServer.isNull() && fromServer.pixelColor(60, 40) == QColor(200, 30, 60);
    }));
    ASSERT_FALSE(fromServer.isNull());
    EXPECT_EQ(fromServer.pixelColor(60, 40), QColor(200, 30, 60));
}

TEST(TestEnvironment, FixedFunctionOpenGLWorksOnAnotherThread)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    ASSERT_TRUE(context.create());
    EXPECT_NE(context.format().profile(), QSurfaceFormat::CoreProfile);

    QString renderer;
    QColor centre;
    // The map renders on a thread of its own, so the context must be usable off the main thread.
    std::thread renderThread([&] {
        if (!context.makeCurrent(&surface)) {
            return;
        }
        QOpenGLFunctions* gl = context.functions();
        renderer = QString::fromLatin1(reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)));

        using Function0 = void (*)();
        using Function1 = void (*)(unsigned);
        using Function2f = void (*)(float, float);
        using Function3f = void (*)(float, float, float);
        using Ortho = void (*)(double, double, double, double, double, double);
        auto matrixMode = reinterpret_cast<Function1>(context.getProcAddress("glMatrixMode"));
        auto loadIdentity = reinterpret_cast<Function0>(context.getProcAddress("glLoadIdentity"));
        auto ortho = reinterpret_cast<Ortho>(context.getProcAddress("glOrtho"));
        auto begin = reinterpret_cast<Function1>(context.getProcAddress("glBegin"));
        auto end = reinterpret_cast<Function0>(context.getProcAddress("glEnd"));
        auto color = reinterpret_cast<Function3f>(context.getProcAddress("glColor3f"));
        auto vertex = reinterpret_cast<Function2f>(context.getProcAddress("glVertex2f"));
        if (!matrixMode || !loadIdentity || !ortho || !begin || !end || !color || !vertex) {
            context.doneCurrent();
            return;
        }
        unsigned framebuffer = 0;
        unsigned colourBuffer = 0;
        // Draw into a framebuffer object, as the map's view does.
        gl->glGenFramebuffers(1, &framebuffer);
        gl->glGenRenderbuffers(1, &colourBuffer);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
        gl->glViewport(0, 0, 64, 64);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        matrixMode(0x1701); // GL_PROJECTION
        loadIdentity();
        ortho(0, 64, 0, 64, -1, 1);
        matrixMode(0x1700); // GL_MODELVIEW
        loadIdentity();
        color(0.0f, 1.0f, 0.0f);
        begin(0x0007); // GL_QUADS
        vertex(16, 16);
        vertex(48, 16);
        vertex(48, 48);
        vertex(16, 48);
        end();
        unsigned char pixel[4] = {};
        gl->glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        centre = QColor(pixel[0], pixel[1], pixel[2], pixel[3]);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glDeleteFramebuffers(1, &framebuffer);
        gl->glDeleteRenderbuffers(1, &colourBuffer);
        context.doneCurrent();
    });
    renderThread.join();

    EXPECT_TRUE(renderer.contains(QStringLiteral("llvmpipe"))) << renderer.toStdString();
    EXPECT_EQ(centre, QColor(0, 255, 0));
}

TEST(TestEnvironment, PulseAudioNullSinkIsTheDefaultSink)
{
    const QString info = run(QStringLiteral("pactl"), {QStringLiteral("info")});
    EXPECT_TRUE(info.contains(QStringLiteral("Default Sink: lumora_null"))) << info.toStdString();
    const QString sinks = run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
    EXPECT_TRUE(sinks.contains(QStringLiteral("lumora_null"))) << sinks.toStdString();
}

TEST(TestEnvironment, SessionBusCarriesAnUnlockedSecretService)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    ASSERT_TRUE(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value());

    QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"), bus);
    const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    ASSERT_TRUE(alias.isValid()) << alias.error().message().toStdString();
    ASSERT_NE(alias.value().path(), QStringLiteral("/")) << "no default collection";
    QDBusInterface collection(QStringLiteral("org.freedesktop.secrets"), alias.value().path(),
                              QStringLiteral("org.freedesktop.Secret.Collection"), bus);
    EXPECT_FALSE(collection.property("Locked").toBool());

    // A secret stored now can be read back without any prompt.
    const QStringList attributes{QStringLiteral("service"), QStringLiteral("lumora-environment-test")};
    run(QStringLiteral("secret-tool"), QStringList{QStringLiteral("store"), QStringLiteral("--label=lumora test")} + attributes,
        "s3cret");
    EXPECT_EQ(run(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes), QStringLiteral("s3cret"));
    run(QStringLiteral("secret-tool"), QStringList{QStringLiteral("clear")} + attributes);
}
