/*
 * Empties OpenGL's queue of pending errors, either silently or into the log. Draining before a
 * piece of work and reporting after it pins the logged errors on that work. Both act on the
 * context current on the calling thread and do nothing without one, and both stop after a fixed
 * number of errors.
 */
#include "graph/gl/GLErrors.h"

#include "platform/Log.h"

#include <QtGui/qopengl.h>
#include <QOpenGLContext>

#include <execinfo.h>

#include <cstdlib>

namespace lumora {

namespace {

// A broken or lost context can answer an error forever; never spin on it.
constexpr int kMaxErrorsPerDrain = 64;

QString callStack()
{
    void* frames[48];
    const int count = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, count);
    QString text;
    // Frame 0 is this function itself, so the listing starts at its caller.
    for (int i = 1; i < count; ++i) {
        text += QString::fromLocal8Bit(symbols ? symbols[i] : "?") + QLatin1Char('\n');
    }
    // backtrace_symbols() allocates the array and its strings as one block, so a single free
    // releases them, and freeing null is harmless.
    std::free(symbols);
    return text;
}

} // namespace

const char* glErrorString(unsigned int code)
{
    switch (code) {
    case GL_NO_ERROR:
        return "GL_NO_ERROR";
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case 0x0506:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
        return "unknown OpenGL error";
    }
}

void glDrainErrors()
{
    if (!QOpenGLContext::currentContext()) {
        return;
    }
    for (int i = 0; i < kMaxErrorsPerDrain && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool glReportErrors()
{
    if (!QOpenGLContext::currentContext()) {
        return false;
    }
    bool any = false;
    for (int i = 0; i < kMaxErrorsPerDrain; ++i) {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR) {
            break;
        }
        any = true;
        LMLog(QStringLiteral("OpenGL error: %1 (code = %2)").arg(QLatin1String(glErrorString(code))).arg(code));
    }
    if (any) {
        // The stack is the same for the whole batch, so it is logged once, after the last error.
        LMLog(QStringLiteral("Stack trace corresponding to OpenGL errors:\n%1").arg(callStack()));
    }
    return any;
}

} // namespace lumora
