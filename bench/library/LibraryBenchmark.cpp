// Reads and ranks a generated music library of 100,000 tracks (or --tracks N) the way the
// favourites seeding does, several times, and loads the same file with Python's plistlib; prints
// the times, the peak memory of each (measured in a process of its own) and the ratio.
//
//   lumora-bench-library [--tracks N] [--artists N] [--runs N] [--keep FILE]

#include "sample-library/SampleLibraryWriter.h"
#include "shell/favorites/MusicLibraryReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Writes a generated library file, times reading and ranking it inside this process, then starts
// child processes through runChild to get peak memory figures and a plistlib load time for the
// same file. The program also starts itself with --read-once: that branch of main calls
// readAndRank a single time and exits before any library is written. The file must be complete
// before the first timed run, and its temporary folder must last until the last child has read it.
extern char** environ;

namespace {

// The defaults describe a child that never ran: when the pipe or the spawn fails, runChild returns
// them unchanged.
struct ChildResult {
    bool ok = false;
    double peakMiB = 0;
    QByteArray output;
};

// Runs a program, collects its standard output and its peak resident memory.
ChildResult runChild(const QStringList& arguments)
{
    ChildResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and the child drops the read
    // end, which only the parent uses.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    for (const QString& argument : arguments) {
        storage.push_back(argument.toLocal8Bit());
    }
    // storage owns the argument bytes and must outlive the spawn. The pointers are taken in a
    // second loop, once the vector has stopped growing.
    for (QByteArray& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A program name without a slash is looked up in PATH. The call returns an error number
    // instead of setting errno, so zero means success.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end, or the read loop below would never see the end of the
    // output.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return result;
    }
    char buffer[4096];
    // The output is drained before the child is waited for. In the other order, a child that
    // filled the pipe would block while the parent waited for it.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        result.output.append(buffer, qsizetype(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
        // A child killed by a signal counts as failed. The peak is stored whatever the exit code;
        // 51200 kilobytes become 50.0 MiB.
        result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        result.peakMiB = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    }
    return result;
}

// The timed work: what the seeding does with the file before it sends its searches.
std::optional<int> readAndRank(const QString& path)
{
    // An empty optional means the file could not be read, which keeps that case apart from a
    // library that yields 0 names.
    const auto artists = lumora::MusicLibraryReader::artistsByPlayCount(path);
    if (!artists) {
        return std::nullopt;
    }
    return int(lumora::MusicLibraryReader::namesToSearch(*artists).size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption tracksOption(QStringLiteral("tracks"), QStringLiteral("Tracks in the library."),
        QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption artistsOption(QStringLiteral("artists"), QStringLiteral("Artists in the library."),
        QStringLiteral("n"), QStringLiteral("3000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs."), QStringLiteral("n"),
        QStringLiteral("5"));
    const QCommandLineOption keepOption(QStringLiteral("keep"), QStringLiteral("Write the library here and keep it."),
        QStringLiteral("file"));
    // Internal: read once and exit (the memory of a reading alone is measured in a child).
    const QCommandLineOption readOnceOption(QStringLiteral("read-once"), QString(), QStringLiteral("file"));
    readOnceOption.flags();
    parser.addOptions({tracksOption, artistsOption, runsOption, keepOption, readOnceOption});
    parser.process(application);

    if (parser.isSet(readOnceOption)) {
        const std::optional<int> names = readAndRank(parser.value(readOnceOption));
        std::printf("%d\n", names.value_or(-1));
        return names ? 0 : 1;
    }

    const int tracks = parser.value(tracksOption).toInt();
    const int artists = parser.value(artistsOption).toInt();
    // At least one run is kept even for 0 or text that is not a number, since the median and
    // times.front() need an entry.
    const int runs = std::max(1, parser.value(runsOption).toInt());
    QTemporaryDir folder;
    const QString path = parser.isSet(keepOption) ? parser.value(keepOption) : folder.filePath(QStringLiteral("library.xml"));
    {
        // The block ends the file's life, which flushes and closes it before its size is taken and
        // the timed runs read it.
        QFile file(path);
        lumora::tools::SampleLibraryWriter::Options options;
        options.tracks = tracks;
        options.artists = lumora::tools::SampleLibraryWriter::artistNames(artists, 20100401);
        if (!file.open(QIODevice::WriteOnly) || !lumora::tools::SampleLibraryWriter::write(&file, options)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const double fileMiB = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
    std::printf("library: %d tracks, %d artists, %.1f MiB (%s)\n", tracks, artists, fileMiB, qPrintable(path));

    std::vector<double> times;
    int names = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const std::optional<int> result = readAndRank(path);
        // Nanoseconds become milliseconds: 312,400,000 ns is stored as 312.4.
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!result) {
            std::fprintf(stderr, "the library could not be read\n");
            return 1;
        }
        names = *result;
    }
    std::sort(times.begin(), times.end());
    // With the default 5 runs this is index 2, the third fastest. For an even count it is the
    // upper of the two middle values.
    const double median = times[times.size() / 2];

    const QString self = QCoreApplication::applicationFilePath();
    // Only the peak of this child is used, which runChild records even when the child exits with
    // 1. It shows how much of the next figure belongs to the process itself.
    const ChildResult baseline = runChild({self, QStringLiteral("--read-once"), QStringLiteral("/nonexistent")});
    const ChildResult reading = runChild({self, QStringLiteral("--read-once"), path});
    std::printf("lumora (read and rank): median %.0f ms, fastest %.0f ms over %d runs; %d names to search\n", median,
        times.front(), runs, names);
    std::printf("lumora peak memory while reading: %.1f MiB (the same process without a library: %.1f MiB)\n",
        reading.peakMiB, baseline.peakMiB);

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // A missing python3 ends the program with success, as the figures above are already printed.
    if (python.isEmpty()) {
        std::printf("python plistlib: python3 not found\n");
        return 0;
    }
    // With -c, the path arrives as sys.argv[1]. The script times the load itself, so interpreter
    // start-up is left out of the milliseconds, while the peak memory covers the whole Python
    // process.
    const ChildResult plist = runChild({python, QStringLiteral("-c"),
        QStringLiteral("import plistlib, sys, time\n"
                       "start = time.perf_counter()\n"
                       "with open(sys.argv[1], 'rb') as f:\n"
                       "    library = plistlib.load(f)\n"
                       "print(int((time.perf_counter() - start) * 1000), len(library['Tracks']))\n"),
        path});
    if (!plist.ok) {
        std::printf("python plistlib: failed\n");
        return 1;
    }
    // Output such as "2500 100000" gives the milliseconds and the track count. value() returns an
    // empty array for a missing field, so short output cannot index past the end.
    const QList<QByteArray> fields = plist.output.trimmed().split(' ');
    const double pythonMs = fields.value(0).toDouble();
    std::printf("python plistlib (load only): %.0f ms, peak memory %.1f MiB, %s tracks\n", pythonMs, plist.peakMiB,
        fields.value(1).constData());
    // Above 1 means plistlib took longer: 3000 ms against a median of 400 ms prints 7.5.
    std::printf("ratio: plistlib load / lumora read and rank = %.1f\n", pythonMs / median);
    return 0;
}
