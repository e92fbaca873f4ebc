// Times the map's display-link step (layout advance, reading the frame, drawing it) on graphs of
// 200, 1000 and 3000 nodes with pictures and labels at 1280 x 800, zoomed out to 0.5, and
// prints beside it, from the same run:
//   - the step with OpenGL forced (what a software renderer costs when it does the drawing),
//   - the same scene drawn with QPainter on a QImage: the background, both passes of the
//     edges, and every body and label from a sprite cached at its drawn size,
//   - the process's CPU time for the map's step, all threads together (a steadier figure than
//     the step's wall time on a busy machine),
//   - the ratio of the map's step to that QPainter frame,
//   - the longest time any thread held the map lock during the measured steps.
//
//   nodes  step ms  (CPU ms)  (OpenGL ms)  QPainter ms  ratio  longest lock hold ms  frames
//    1000     4.44  ( 12.88)  (    15.69)        92.37   0.05                  1.09  41/41
//
// (llvmpipe under Xvfb, 15 processors: the map draws with its own raster painter on four
// threads; the CPU column counts the layout's and the painter's threads.)
//
// Medians of 41 steps after 5 warm-up steps. Sizes may be given on the command line, and
// --map-only times the map's step alone (for a profiler).
// LUMORA_BENCH_FRAMES names a folder for the last frame of each size (both renderers).

#include "graph/model/LMGraph.h"
#include "graph/views/LMGraphView.h"
#include "support/BenchPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace lumora;

namespace {

constexpr QSize kViewSize(1280, 800);
constexpr float kZoom = 0.5f;
constexpr int kWarmup = 5;
constexpr int kMeasured = 41;

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

// A similarity map: every node hangs off an earlier one, a few have a second tie.
void fillGraph(LMGraphView& view, LMGraph& graph, int nodes)
{
    LMGraphView::MapLocker lock(view);
    QList<LMGraphNodePtr> added;
    for (int i = 0; i < nodes; ++i) {
        const LMGraphNodePtr node = graph.addNodeWithName(QStringLiteral("Artist %1").arg(i));
        if (i > 0) {
            graph.addEdgeWithSourceNode(added.at((i * 7919) % i), node);
        }
        if (i > 10 && i % 5 == 0) {
            graph.addEdgeWithSourceNode(added.at((i * 104729) % i), node);
        }
        added.append(node);
        view.setPositionOfNode(node, QPointF(640 + (i * 53) % 1900 - 950, 800 + (i * 97) % 1700 - 850));
        view.nodeViewForNode(node)->setImage(bench::gradientPicture(i, 80));
    }
}

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct StepFigures {
    double medianMs = 0;
    double cpuMs = 0;
    double longestHoldMs = 0;
    int64_t framesDrawn = 0;
};

// The scene as the QPainter comparison draws it, taken from the view's last frame.
struct Scene {
    QPointF offset;
    float zoom = 1;
    std::vector<QLineF> edges;
    double edgeWidth = 0;
    QColor edgeColor;
    QColor background;
    struct Sprite {
        QImage image; // at its drawn size
        QPointF at;
    };
    std::vector<Sprite> bodies;
    std::vector<Sprite> labels;
};

QImage spriteAtScale(const LMSpritePtr& sprite, float zoom)
{
    const QSizeF content = sprite->contentSize();
    const QImage source = sprite->image().copy(0, 0, int(std::ceil(content.width())), int(std::ceil(content.height())));
    const QSizeF display = sprite->displaySize() * double(zoom);
    return source.scaled(QSize(int(std::ceil(display.width())), int(std::ceil(display.height()))), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

Scene sceneOf(LMGraphView& view)
{
    Scene scene;
    LMGraphView::MapLocker lock(view);
    scene.offset = view.contentOffset();
    scene.zoom = view.zoomScale();
    scene.edgeWidth = view.zoomScale() * view.edgeWidth();
    scene.edgeColor = view.edgeColor();
    scene.background = view.backgroundColor();
    const auto toView = [&scene](QPointF p) { return scene.offset + double(scene.zoom) * p; };
    const std::shared_ptr<LMGraph>& graph = view.graph();
    const QList<LMGraphNodeViewPtr>& nodes = view.nodeViews();
    for (const LMGraphEdgePtr& edge : graph->edgeEnumerator()) {
        const qsizetype s = graph->indexOfNode(edge->sourceIdentity());
        const qsizetype t = graph->indexOfNode(edge->targetIdentity());
        if (s >= 0 && t >= 0 && s < nodes.size() && t < nodes.size()) {
            scene.edges.emplace_back(toView(nodes.at(s)->positionInLayoutCoordinates()),
                                     toView(nodes.at(t)->positionInLayoutCoordinates()));
        }
    }
    for (const LMGraphNodeViewPtr& node : view.nodeViews()) {
        if (const LMSpritePtr& body = node->bodySprite()) {
            const QSizeF d = body->displaySize();
            scene.bodies.push_back({spriteAtScale(body, scene.zoom),
                                    toView(node->positionInLayoutCoordinates() - QPointF(d.width() / 2, d.height() / 2))});
        }
        if (const LMSpritePtr& label = node->labelSprite()) {
            const QRectF where = node->labelBoundsForPosition(node->labelPosition(), label->displaySize());
            scene.labels.push_back({spriteAtScale(label, scene.zoom), toView(where.topLeft())});
        }
    }
    return scene;
}

void paintScene(const Scene& scene, QImage& target)
{
    target.fill(scene.background);
    QPainter painter(&target);
    QColor wide = scene.edgeColor;
    wide.setAlphaF(0.8f);
    painter.setPen(QPen(wide, 1 + scene.edgeWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(scene.edges.data(), int(scene.edges.size()));
    if (scene.edgeWidth > 0) {
        painter.setPen(QPen(scene.edgeColor, scene.edgeWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(scene.edges.data(), int(scene.edges.size()));
    }
    for (const Scene::Sprite& body : scene.bodies) {
        painter.drawImage(body.at, body.image);
    }
    for (const Scene::Sprite& label : scene.labels) {
        painter.drawImage(label.at, label.image);
    }
}

StepFigures measureSteps(int nodes, EAGLView::Renderer renderer, double* qpainterMs)
{
    auto graph = std::make_shared<LMGraph>();
    LMGraphView view(nullptr, graph);
    view.setPreferredRenderer(renderer);
    view.resize(kViewSize);
    view.setZoomScale(kZoom);
    view.setNodeSize(QSizeF(80, 80));
    view.show();
    QCoreApplication::processEvents();
    fillGraph(view, *graph, nodes);

    double now = 1000.0;
    view.setClockForTesting([&now] { return now; });
    std::vector<double> samples;
    std::vector<double> cpu;
    QElapsedTimer timer;
    int64_t framesBefore = 0;
    for (int i = 0; i < kWarmup + kMeasured; ++i) {
        if (i == kWarmup) {
            view.resetLongestMapLockHold();
            framesBefore = view.framesDrawn();
        }
        now += 1.0 / 60.0;
        const double cpuBefore = processCpuMs();
        timer.start();
        view.step();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (i >= kWarmup) {
            samples.push_back(ms);
            cpu.push_back(processCpuMs() - cpuBefore);
        }
        QCoreApplication::processEvents();
    }
    StepFigures figures;
    figures.medianMs = median(samples);
    figures.cpuMs = median(cpu);
    figures.longestHoldMs = static_cast<double>(view.longestMapLockHold().count()) / 1e6;
    figures.framesDrawn = view.framesDrawn() - framesBefore;

    const QString frames = qEnvironmentVariable("LUMORA_BENCH_FRAMES");
    if (!frames.isEmpty()) {
        view.currentFrame().save(QStringLiteral("%1/frame-%2-%3.png")
                                     .arg(frames)
                                     .arg(nodes)
                                     .arg(view.isRasterRendering() ? QStringLiteral("qpainter") : QStringLiteral("opengl")));
    }
    if (qpainterMs) {
        // The node views stand where the layout put them at the last content-frame update.
        view.updateContentFrame();
        const Scene scene = sceneOf(view);
        QImage target(kViewSize, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> painted;
        for (int i = 0; i < kWarmup + kMeasured; ++i) {
            timer.start();
            paintScene(scene, target);
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (i >= kWarmup) {
                painted.push_back(ms);
            }
        }
        *qpainterMs = median(painted);
        if (!frames.isEmpty()) {
            target.save(QStringLiteral("%1/frame-%2-reference.png").arg(frames).arg(nodes));
        }
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QApplication application(argc, argv);
    std::vector<int> sizes;
    bool mapOnly = false;
    for (const QString& argument : application.arguments().mid(1)) {
        if (argument.toInt() > 0) {
            sizes.push_back(argument.toInt());
        }
        mapOnly = mapOnly || argument == QLatin1String("--map-only");
    }
    if (sizes.empty()) {
        sizes = {200, 1000, 3000};
    }
    std::printf("nodes  step ms  (CPU ms)  (OpenGL ms)  QPainter ms  ratio  longest lock hold ms  frames\n");
    for (const int nodes : sizes) {
        double qpainterMs = 0;
        const StepFigures map = measureSteps(nodes, EAGLView::Renderer::Automatic, mapOnly ? nullptr : &qpainterMs);
        const StepFigures gl = mapOnly ? StepFigures() : measureSteps(nodes, EAGLView::Renderer::OpenGL, nullptr);
        std::printf("%5d  %7.2f  (%6.2f)  (%9.2f)  %11.2f  %5.2f  %20.2f  %lld/%d\n", nodes, map.medianMs, map.cpuMs,
                    gl.medianMs, qpainterMs,
                    map.medianMs / qpainterMs, map.longestHoldMs, static_cast<long long>(map.framesDrawn), kMeasured);
        std::fflush(stdout);
    }
    return 0;
}
