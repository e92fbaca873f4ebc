// Prints the CPU share of this process while a settled map is shown with its render loop
// running, as a listener leaves the map page open:
//
//   settled map of 60 nodes: 0.8 % of one core over 30.0 s (user 0.19 s, system 0.05 s)
//
// The map has the map page's look (background picture, grey edges, 70-unit nodes with
// pictures and labels, zoom 1) and a similarity map's shape: every node hangs off an earlier
// one. It is left to settle first, then the process's CPU time is read over the measured span.
//
// Usage: lumora-bench-idle-cpu [--nodes N] [--settle SECONDS] [--measure SECONDS]

#include "graph/model/LMGraph.h"
#include "graph/views/LMGraphView.h"
#include "support/BenchPictures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace lumora;

namespace {

struct CpuTimes {
    double user = 0;
    double system = 0;
};

CpuTimes processTimes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6, usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6};
}

// Runs the event loop, idle as the application's would be, for the given time.
void spinFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QApplication application(argc, argv);
    int nodes = 60;
    double settle = 20;
    double measure = 30;
    const QStringList arguments = application.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--nodes")) {
            nodes = std::max(1, arguments.at(i + 1).toInt());
        } else if (arguments.at(i) == QLatin1String("--settle")) {
            settle = std::max(0.0, arguments.at(i + 1).toDouble());
        } else if (arguments.at(i) == QLatin1String("--measure")) {
            measure = std::max(1.0, arguments.at(i + 1).toDouble());
        }
    }

    auto graph = std::make_shared<LMGraph>();
    LMGraphView view(nullptr, graph);
    view.resize(1024, 640);
    view.setOpaque(true);
    view.setBackgroundColor(QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f));
    view.setBackgroundImage(QImage(QStringLiteral(":/images/gradient.png")));
    view.setNodeSize(QSizeF(70, 70));
    view.setEdgeColor(QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f));
    view.setEdgeWidth(1.0);
    view.setStrokeWidth(2.0);
    view.setPadding(100.0);
    view.show();
    QCoreApplication::processEvents();

    QList<LMGraphNodePtr> added;
    for (int i = 0; i < nodes; ++i) {
        LMGraphView::MapLocker lock(view);
        const LMGraphNodePtr node = graph->addNodeWithName(QStringLiteral("Artist %1").arg(i));
        if (i > 0) {
            graph->addEdgeWithSourceNode(added.at((i * 7919) % i), node);
        }
        added.append(node);
        view.setPositionOfNode(node, QPointF(512 + (i * 53) % 300 - 150, 320 + (i * 97) % 200 - 100));
        view.nodeViewForNode(node)->setImage(bench::gradientPicture(i, 70));
    }
    view.setFrameInterval(1);
    view.setAnimating(true);

    spinFor(settle);
    const CpuTimes before = processTimes();
    QElapsedTimer wall;
    wall.start();
    spinFor(measure);
    const CpuTimes after = processTimes();
    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    view.setAnimating(false);

    const double user = after.user - before.user;
    const double system = after.system - before.system;
    std::printf("settled map of %d nodes: %.1f %% of one core over %.1f s (user %.2f s, system %.2f s)\n", nodes,
                100.0 * (user + system) / seconds, seconds, user, system);
    return 0;
}
