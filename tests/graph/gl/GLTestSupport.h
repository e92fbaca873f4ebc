#pragma once

#include "graph/gl/EAGLView.h"
#include "support/Artifacts.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include <functional>

namespace lumora::test {

// An OpenGL view whose frame is whatever the test draws; its context is made at once.
class ScriptedGLView : public EAGLView {
public:
    explicit ScriptedGLView(std::function<void(ScriptedGLView&)> script = {})
        : script_(std::move(script))
    {
        prepareContext();
    }
    ~ScriptedGLView() override { invalidateDisplayLink(); }

    void setScript(std::function<void(ScriptedGLView&)> script) { script_ = std::move(script); }
    int renders = 0;
    int steps = 0;

    void step() override
    {
        ++steps;
        drawView();
    }

protected:
    void render() override
    {
        ++renders;
        if (script_) {
            script_(*this);
        }
    }

private:
    std::function<void(ScriptedGLView&)> script_;
};

// Whether two colours agree within a tolerance on every channel.
inline bool near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace lumora::test
