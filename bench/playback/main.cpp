// lumora-bench-playback [--runs N]
//
// Asks the shared player to play a preview that is already in memory and times how long it
// takes until the first sound arrives at the sound server's null sink, then does the same with
// `ffplay -nodisp -autoexit` of the same file into the same sink. Prints each run, the medians
// and their ratio. Needs pulseaudio, pulseaudio-utils (parec), ffmpeg (ffplay) and Qt's
// GStreamer plugins; starts a PulseAudio server of its own.

#include "http-server/HttpServer.h"
#include "local-services/PreviewSynthesizer.h"
#include "player/OVPlayer.h"
#include "player/OVTrackiTunes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SampleRate = 22050;
// Compared with the absolute value of 16-bit samples, so 400 of 32767 is about 1.2 percent of full
// scale. Quieter blocks count as silence.
constexpr int LoudPeak = 400;

// Reads the null sink's monitor on a thread of its own and notes when the first loud block
// arrives after it was armed.
class OnsetWatcher {
public:
    // Starts parec as a child writing raw samples into a pipe, and a thread that reads them. True
    // means that the process and the stream are set up, not that any sound has arrived.
    bool start()
    {
        int fds[2];
        // Close-on-exec keeps the pipe out of programs started later. The copy that dup2 puts on
        // the child's standard output does not carry the flag, so parec keeps just that one.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        pid_ = ::fork();
        // The child goes straight to exec. If that fails, _exit leaves without running the exit
        // handlers or flushing the stdio buffers copied from the parent.
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execlp("parec", "parec", "-d", "lumora_null.monitor", "--format=s16le", "--rate=22050", "--channels=1",
                     "--latency-msec=5", "--raw", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            ::close(fds[0]);
            return false;
        }
        pipe_ = ::fdopen(fds[0], "r");
        if (!pipe_) {
            return false;
        }
        reader_ = std::thread([this] {
            // 64 mono samples at 22050 Hz last about 2.9 ms, which bounds how finely the onset can
            // be placed. A larger block would make the measured times coarser.
            qint16 block[64];
            while (!stop_.load()) {
                const size_t n = std::fread(block, sizeof(qint16), 64, pipe_);
                // The parent has closed its write end, so the stream ends as soon as parec does.
                if (n == 0) {
                    break;
                }
                int peak = 0;
                for (size_t i = 0; i < n; ++i) {
                    // Widening to int first lets the lowest sample, -32768, have a valid absolute
                    // value.
                    peak = std::max(peak, std::abs(int(block[i])));
                }
                // The time is taken before the lock, so waiting for the mutex does not delay the
                // recorded onset.
                const Clock::time_point now = Clock::now();
                std::lock_guard lock(mutex_);
                lastPeak_ = peak;
                // Only the first loud block after arm() sets the onset; later ones leave heardAt_
                // alone.
                if (armed_ && !heard_ && peak > LoudPeak) {
                    heard_ = true;
                    heardAt_ = now;
                }
                // Tracked whether armed or not, because silentFor is asked between measurements.
                if (peak > LoudPeak) {
                    lastLoud_ = now;
                }
            }
        });
        return true;
    }

    // The order matters. Ending parec closes the pipe's last writer, which releases a reader
    // blocked in fread; the thread is joined before the stream it uses is closed. The resets at
    // the end make a second call do nothing.
    void stop()
    {
        stop_ = true;
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
        }
        if (reader_.joinable()) {
            reader_.join();
        }
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (pipe_) {
            ::fclose(pipe_);
            pipe_ = nullptr;
        }
    }

    // Forgets the previous onset. Call it once the sink is quiet, or the tail of the last sound
    // would be taken for the new one.
    void arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        heard_ = false;
    }
    // Writes the onset to the given address only when it returns true; otherwise the caller's
    // value stays as it was.
    bool heard(Clock::time_point* at)
    {
        std::lock_guard lock(mutex_);
        if (heard_) {
            *at = heardAt_;
        }
        return heard_;
    }
    // Whether nothing loud arrived for the given time.
    bool silentFor(std::chrono::milliseconds quiet)
    {
        std::lock_guard lock(mutex_);
        // Before the first loud block lastLoud_ is the clock's epoch, so a sink that has played
        // nothing counts as silent.
        return Clock::now() - lastLoud_ > quiet;
    }

private:
    FILE* pipe_ = nullptr;
    pid_t pid_ = -1;
    std::thread reader_;
    // Atomic because the reader thread checks it without taking the mutex.
    std::atomic<bool> stop_{false};
    // Guards the flags, the peak and the two time points below, which the reader thread and the
    // main thread share.
    std::mutex mutex_;
    bool armed_ = false;
    bool heard_ = false;
    int lastPeak_ = 0;
    Clock::time_point heardAt_;
    Clock::time_point lastLoud_;
};

// Polls the condition while running the Qt event loop, so that work delivered to the main thread
// goes on during the wait. The polling interval does not blur the results: the onset time comes
// from the reader thread. A condition that already holds returns at once, without handling events.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

// Sorts its own copy, so the caller's order is kept. For 10, 30, 20, 40 it averages the middle
// pair to 25; for seven values it takes index 3. No values give 0.
double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // Keeps the first three fields, so "0.52 0.58 0.59 1/600 12345" becomes "0.52 0.58 0.59".
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    // The bound guarantees a value after the option, so a trailing --runs is ignored. Text that is
    // not a number becomes 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        }
    }

    // A sound server of our own whose default sink is a null sink: nothing is heard, and no
    // other program plays into the sink being measured.
    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/lumora-bench-playback-XXXXXX"));
    if (!runtime.isValid()) {
        std::fprintf(stderr, "lumora-bench-playback: no temporary folder\n");
        return 1;
    }
    const QByteArray socket = runtime.filePath(QStringLiteral("native")).toLocal8Bit();
    // The environment is set before any child starts and before the application object exists, so
    // the server, parec, ffplay and the player in this process all see the same private socket and
    // sink.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("PULSE_SERVER", "unix:" + socket);
    qputenv("PULSE_SINK", "lumora_null");
    // A platform chosen by the caller is respected; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QProcess pulse;
    pulse.setProgram(QStringLiteral("pulseaudio"));
    // With -n the server skips its default start-up script, so the modules loaded at start are
    // those named here. An idle time of -1 keeps it running while no client is connected.
    pulse.setArguments({QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                        QStringLiteral("--system=false"), QStringLiteral("-n"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix socket=") + QString::fromLocal8Bit(socket), QStringLiteral("-L"),
                        QStringLiteral("module-null-sink sink_name=lumora_null"), QStringLiteral("-L"), QStringLiteral("module-always-sink")});
    pulse.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pulse.start();
    QElapsedTimer waited;
    waited.start();
    // Returns the tool's exit code, or -1 when it did not start, crashed or took longer than 5
    // seconds.
    const auto pactl = [](const QStringList& arguments) {
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.setStandardErrorFile(QProcess::nullDevice());
        tool.start(QStringLiteral("pactl"), arguments);
        return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    };
    // The server accepts connections some time after its process starts, so it is asked repeatedly
    // until it answers or about 10 seconds have passed.
    while (pactl({QStringLiteral("info")}) != 0) {
        if (waited.elapsed() > 10000 || pulse.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "lumora-bench-playback: the sound server did not start\n");
            return 1;
        }
        QThread::msleep(50);
    }
    pactl({QStringLiteral("set-default-sink"), QStringLiteral("lumora_null")});

    // Created after the variables above are set, because the constructor is where Qt picks its
    // platform plugin.
    QGuiApplication application(argc, argv);

    // The preview: thirty seconds of a song's melody as AAC in MPEG-4, as the store serves it.
    const QString previewPath = runtime.filePath(QStringLiteral("preview.m4a"));
    {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"),
                      QString::number(lumora::services::PreviewSynthesizer::SampleRate), QStringLiteral("-ac"), QStringLiteral("1"),
                      QStringLiteral("-i"), QStringLiteral("pipe:0"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                      QStringLiteral("64k"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), previewPath});
        ffmpeg.write(lumora::services::PreviewSynthesizer::pcm(20100401, 30.0));
        // ffmpeg reads its input until the end of the stream; without this it would keep waiting
        // for more samples. Thirty seconds at 64 kbit/s come to roughly 240,000 bytes of audio.
        ffmpeg.closeWriteChannel();
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "lumora-bench-playback: ffmpeg could not make the preview\n");
            return 1;
        }
    }
    QFile previewFile(previewPath);
    previewFile.open(QIODevice::ReadOnly);
    const QByteArray preview = previewFile.readAll();

    // The track downloads it once, from loopback, as it would from the store.
    lumora::http::HttpServer server;
    // The handler captures preview by reference. preview is declared before the server and so
    // outlives it.
    server.setHandler([&](const std::shared_ptr<lumora::http::HttpExchange>& exchange) {
        exchange->respond(lumora::http::HttpResponse(200, preview, "audio/x-m4a"));
    });
    // Port 0 lets the system choose a free port, which is then put into the preview URL.
    if (!server.listen(0)) {
        std::fprintf(stderr, "lumora-bench-playback: no loopback port\n");
        return 1;
    }
    const QJsonObject song{{QStringLiteral("trackName"), QStringLiteral("Benchmark")},
                           {QStringLiteral("previewUrl"), QStringLiteral("http://127.0.0.1:%1/preview.m4a").arg(server.port())}};

    OnsetWatcher watcher;
    if (!watcher.start()) {
        std::fprintf(stderr, "lumora-bench-playback: parec did not start\n");
        return 1;
    }
    lumora::OVPlayer& player = lumora::OVPlayer::sharedPlayer();
    player.setVolume(0.8);

    std::vector<double> ours;
    std::vector<double> theirs;
    // Waits up to 5 seconds for 300 ms without a loud block, so that one player's remaining sound
    // is not credited to the next.
    const auto quiet = [&] { waitFor([&] { return watcher.silentFor(std::chrono::milliseconds(300)); }, 5000); };
    // One run of each first, unmeasured: both read their libraries from disk once.
    for (int run = -1; run < runs; ++run) {
        // Each run gets a new track and waits for its data before the clock starts, which keeps
        // the download out of the measured time.
        auto track = std::make_shared<lumora::OVTrackiTunes>(song, nullptr);
        track->cache();
        if (!waitFor([&] { return !track->data().isEmpty(); }, 10000)) {
            std::fprintf(stderr, "lumora-bench-playback: the preview did not download\n");
            return 1;
        }
        quiet();
        watcher.arm();
        // Taken after arming and just before the request, so the time spent inside queueTrack
        // itself is counted.
        const Clock::time_point asked = Clock::now();
        player.queueTrack(track, false, true);
        Clock::time_point heard;
        const bool ok = waitFor([&] { return watcher.heard(&heard); }, 10000);
        player.clearQueue();
        // A run that timed out adds no sample, so the two lists can differ in length; the summary
        // prints both counts.
        if (ok && run >= 0) {
            ours.push_back(ms(asked, heard));
        }

        quiet();
        QProcess ffplay;
        ffplay.setProcessChannelMode(QProcess::MergedChannels);
        watcher.arm();
        // This clock starts before the process does, so ffplay's figure includes launching the
        // program and opening the file, whereas the player above is already running in this
        // process.
        const Clock::time_point started = Clock::now();
        ffplay.start(QStringLiteral("ffplay"), {QStringLiteral("-nodisp"), QStringLiteral("-autoexit"), QStringLiteral("-loglevel"),
                                                QStringLiteral("quiet"), previewPath});
        const bool theirsOk = waitFor([&] { return watcher.heard(&heard); }, 10000);
        // ffplay would otherwise play the whole preview before exiting. It is waited for so that
        // it is gone before the next run.
        ffplay.kill();
        ffplay.waitForFinished(5000);
        if (theirsOk && run >= 0) {
            theirs.push_back(ms(started, heard));
        }
        if (run >= 0) {
            // back() is evaluated only when this run succeeded, and then the last entry is the one
            // just added.
            std::printf("run %d: lumora %s ms, ffplay %s ms\n", run + 1, ok ? qPrintable(QString::number(ours.back(), 'f', 1)) : "-",
                        theirsOk ? qPrintable(QString::number(theirs.back(), 'f', 1)) : "-");
            // Shows each run as it finishes, even when the output goes to a pipe or a file.
            std::fflush(stdout);
        }
    }
    // The recorder is ended while its sound server is still running; the server goes last.
    watcher.stop();
    pulse.terminate();
    pulse.waitForFinished(5000);

    const double a = median(ours);
    const double b = median(theirs);
    std::printf("first sound after asking to play, median of %zu and %zu runs (load average %s):\n", ours.size(), theirs.size(),
                qPrintable(loadAverage()));
    // Below 1 means the player was heard sooner: 50 ms against 200 ms prints 0.25. Without any
    // ffplay sample the ratio is printed as 0 instead of dividing by zero.
    std::printf("  lumora-music player: %.1f ms\n  ffplay -nodisp -autoexit: %.1f ms\n  ratio lumora/ffplay: %.2f\n", a, b,
                b > 0.0 ? a / b : 0.0);
    // The exit code reports failure when either side has no measured run at all; single timeouts
    // do not change it.
    return ours.empty() || theirs.empty() ? 1 : 0;
}
