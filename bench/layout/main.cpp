// Times the force-directed layout's step.
//
//   lumora-bench-layout GRAPH --steps S --dt D --seed X --out FILE [--threads T]
//
// GRAPH: a first line "n m", then n lines "x y" (the initial positions), then m lines
// "s t w" (an edge by node indexes, with its weight). Runs S steps of D seconds with the
// layout's defaults and the random source seeded by X (just before the first step), writes the
// final positions to FILE ("x y" in %.17g, one node a line) and prints the median time of a
// step in microseconds on its last line.

#include "graph/layout/LMForceDirectedLayout.h"
#include "graph/model/LMGraph.h"
#include "platform/RandomSource.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: lumora-bench-layout GRAPH --steps S --dt D --seed X --out FILE [--threads T]\n");
    std::exit(2);
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "lumora-bench-layout: %s\n", message.c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    const char* graphPath = nullptr;
    const char* outPath = nullptr;
    long steps = -1;
    double dt = -1;
    unsigned long long seed = 0;
    bool seeded = false;
    int threads = 0;
    for (int i = 1; i < argc; ++i) {
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
            }
            return argv[++i];
        };
        if (!std::strcmp(argv[i], "--steps")) {
            steps = std::strtol(value(), nullptr, 10);
        } else if (!std::strcmp(argv[i], "--dt")) {
            dt = std::strtod(value(), nullptr);
        } else if (!std::strcmp(argv[i], "--seed")) {
            seed = std::strtoull(value(), nullptr, 10);
            seeded = true;
        } else if (!std::strcmp(argv[i], "--out")) {
            outPath = value();
        } else if (!std::strcmp(argv[i], "--threads")) {
            threads = int(std::strtol(value(), nullptr, 10));
        } else if (argv[i][0] == '-' || graphPath) {
            usage();
        } else {
            graphPath = argv[i];
        }
    }
    if (!graphPath || !outPath || steps < 1 || !(dt >= 0) || !seeded) {
        usage();
    }

    std::FILE* in = std::fopen(graphPath, "r");
    if (!in) {
        fail(std::string("cannot read ") + graphPath);
    }
    long n = 0;
    long m = 0;
    if (std::fscanf(in, "%ld %ld", &n, &m) != 2 || n < 0 || m < 0) {
        fail("the first line must be \"n m\"");
    }
    auto graph = std::make_shared<lumora::LMGraph>(n);
    std::vector<double> xs(static_cast<std::size_t>(n));
    std::vector<double> ys(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        if (std::fscanf(in, "%lf %lf", &xs[std::size_t(i)], &ys[std::size_t(i)]) != 2) {
            fail("position " + std::to_string(i) + " is missing");
        }
    }
    for (long i = 0; i < m; ++i) {
        unsigned long s = 0;
        unsigned long t = 0;
        float w = 1.0f;
        if (std::fscanf(in, "%lu %lu %f", &s, &t, &w) != 3) {
            fail("edge " + std::to_string(i) + " is missing");
        }
        if (s >= unsigned(n) || t >= unsigned(n)) {
            fail("edge " + std::to_string(i) + " names a node past the end");
        }
        graph->addEdgeWithSource(quint32(s), quint32(t))->setWeight(w);
    }
    std::fclose(in);

    lumora::LMForceDirectedLayout layout;
    layout.setThreadCount(threads);
    layout.setGraph(graph);
    for (long i = 0; i < n; ++i) {
        layout.setPositionOfNodeWithIndex(i, QPointF(xs[std::size_t(i)], ys[std::size_t(i)]));
    }
    lumora::RandomSource::shared().seed(seed);

    std::vector<double> micros;
    micros.reserve(std::size_t(steps));
    for (long i = 0; i < steps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        layout.stepWithTimeDelta(dt);
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }

    std::FILE* out = std::fopen(outPath, "w");
    if (!out) {
        fail(std::string("cannot write ") + outPath);
    }
    for (long i = 0; i < n; ++i) {
        const QPointF p = layout.positionOfNodeWithIndex(i);
        std::fprintf(out, "%.17g %.17g\n", p.x(), p.y());
    }
    if (std::fclose(out) != 0) {
        fail(std::string("cannot write ") + outPath);
    }

    std::nth_element(micros.begin(), micros.begin() + long(micros.size() / 2), micros.end());
    std::printf("%.1f\n", micros[micros.size() / 2]);
    return 0;
}
