// Prints one line per graph size: "<nodes> <median ms per step>".

#include "graph/model/LMGraph.h"
#include "graph/views/LMGraphView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumora;

namespace {

QImage pictureFor(int i)
{
    QImage picture(80, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 80, 80);
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 160, 90));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

double medianStepMs(int nodes, int warmup, int measured)
{
    auto graph = std::make_shared<LMGraph>();
    LMGraphView view(nullptr, graph);
    view.resize(1280, 800);
    view.setZoomScale(0.5f);
    view.setNodeSize(QSizeF(80, 80));
    view.show();
    QCoreApplication::processEvents();

    {
        EAGLView::ContextLocker lock(view);
        QList<LMGraphNodePtr> added;
        for (int i = 0; i < nodes; ++i) {
            const LMGraphNodePtr node = graph->addNodeWithName(QStringLiteral("Artist %1").arg(i));
            // A similarity map: every node hangs off an earlier one, a few have a second tie.
            if (i > 0) {
                graph->addEdgeWithSourceNode(added.at((i * 7919) % i), node);
            }
            if (i > 10 && i % 5 == 0) {
                graph->addEdgeWithSourceNode(added.at((i * 104729) % i), node);
            }
            added.append(node);
            view.setPositionOfNode(node, QPointF(640 + (i * 53) % 1900 - 950, 800 + (i * 97) % 1700 - 850));
            view.nodeViewForNode(node)->setImage(pictureFor(i));
        }
    }

    double now = 1000.0;
    view.setClockForTesting([&now] { return now; });
    std::vector<double> samples;
    QElapsedTimer timer;
    for (int i = 0; i < warmup + measured; ++i) {
        now += 1.0 / 60.0;
        timer.start();
        view.step();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (i >= warmup) {
            samples.push_back(ms);
        }
        QCoreApplication::processEvents();
    }
    // For a look at what was timed: LUMORA_BENCH_FRAMES names a folder for the last frames.
    const QString frames = qEnvironmentVariable("LUMORA_BENCH_FRAMES");
    if (!frames.isEmpty()) {
        view.currentFrame().save(QStringLiteral("%1/frame-%2.png").arg(frames).arg(nodes));
    }
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // Sizes may be given on the command line instead of the standard three.
    std::vector<int> sizes;
    for (const QString& argument : application.arguments().mid(1)) {
        if (argument.toInt() > 0) {
            sizes.push_back(argument.toInt());
        }
    }
    if (sizes.empty()) {
        sizes = {200, 1000, 3000};
    }
    for (const int nodes : sizes) {
        const double ms = medianStepMs(nodes, 5, 41);
        std::printf("%d %.2f\n", nodes, ms);
        std::fflush(stdout);
    }
    return 0;
}
