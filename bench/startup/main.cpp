// Prints how long lumora-music and a bare Qt widget window of the same build take from exec to
// their first mapped window, side by side, and the ratio of the medians:
//
//   lumora-music         312.4 ms (median of 10)
//   bare Qt window       121.0 ms (median of 10)
//   ratio                2.58
//   text window          180.2 ms (median of 10)
//   ratio to it          1.73
//
// The text window (lumora-bench-text-window) is the bare window with a tool button, a label and a
// line edit: Qt's first use of its style, fonts and text input, which no window with text avoids.
//
// Runs alternate between the two programs so that a change of machine load hits both alike;
// one unmeasured run of each warms the file cache first. Every run starts with fresh, empty
// HOME and XDG folders, as a first launch would. A window counts as mapped when the X server
// reports its MapNotify on the root window; the window's _NET_WM_PID names its process.
//
// Usage: lumora-bench-startup [--runs N] [--app PATH] [--bare PATH] [--text PATH]
// (the programs default to lumora-music, lumora-bench-bare-window and lumora-bench-text-window
// beside this one).

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string siblingOf(const char* argv0, const std::string& name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv0);
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" + name;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

// A throw-away home with the XDG folders of one launch.
class FreshHome {
public:
    FreshHome()
    {
        char pattern[] = "/tmp/lumora-bench-startup.XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root_ = pattern;
        for (const char* sub : {"/home", "/config", "/cache", "/data", "/runtime"}) {
            mkdir((root_ + sub).c_str(), 0700);
        }
    }
    ~FreshHome() { nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

    std::vector<std::string> environment() const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const bool replaced = entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
                                  entry.rfind("XDG_CACHE_HOME=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0 ||
                                  entry.rfind("XDG_RUNTIME_DIR=", 0) == 0;
            if (!replaced) {
                env.push_back(entry);
            }
        }
        env.push_back("HOME=" + root_ + "/home");
        env.push_back("XDG_CONFIG_HOME=" + root_ + "/config");
        env.push_back("XDG_CACHE_HOME=" + root_ + "/cache");
        env.push_back("XDG_DATA_HOME=" + root_ + "/data");
        env.push_back("XDG_RUNTIME_DIR=" + root_ + "/runtime");
        return env;
    }

private:
    std::string root_;
};

class MapWatcher {
public:
    MapWatcher()
    {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "cannot connect to the X server (is DISPLAY set?)\n");
            std::exit(1);
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i) {
            xcb_screen_next(&it);
        }
        root_ = it.data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        pidAtom_ = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        xcb_flush(connection_);
    }
    ~MapWatcher() { xcb_disconnect(connection_); }
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    // Drops the events of earlier runs.
    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            std::free(event);
        }
    }

    // The moment the first window of the process is mapped; none when it did not happen in time
    // or the process ended first.
    std::optional<Clock::time_point> waitForMap(pid_t pid, std::chrono::seconds timeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const Clock::time_point at = Clock::now();
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
                std::free(event);
                if (mapped && pidOf(window) == pid) {
                    return at;
                }
            }
            if (xcb_connection_has_error(connection_)) {
                return std::nullopt;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "the program ended before it mapped a window\n");
                return std::nullopt;
            }
            poll(&fd, 1, 20);
        }
        return std::nullopt;
    }

private:
    pid_t pidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (reply && xcb_get_property_value_length(reply) >= 4) {
            pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        }
        std::free(reply);
        return pid;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

// Milliseconds from exec to the first mapped window of one launch.
std::optional<double> launchOnce(MapWatcher& watcher, const std::string& program)
{
    FreshHome home;
    std::vector<std::string> env = home.environment();
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    watcher.drain();
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        std::fprintf(stderr, "cannot start %s: %s\n", path.c_str(), std::strerror(failed));
        return std::nullopt;
    }
    const std::optional<Clock::time_point> mapped = watcher.waitForMap(pid, std::chrono::seconds(30));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!mapped) {
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(*mapped - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void printRow(const char* label, const std::vector<double>& samples)
{
    std::printf("%-20s %7.1f ms (median of %zu:", label, median(samples), samples.size());
    for (const double s : samples) {
        std::printf(" %.0f", s);
    }
    std::printf(")\n");
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    std::string app = siblingOf(argv[0], "lumora-music");
    std::string bare = siblingOf(argv[0], "lumora-bench-bare-window");
    std::string text = siblingOf(argv[0], "lumora-bench-text-window");
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--app") {
            app = argv[i + 1];
        } else if (option == "--bare") {
            bare = argv[i + 1];
        } else if (option == "--text") {
            text = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--app PATH] [--bare PATH] [--text PATH]\n", argv[0]);
            return 2;
        }
    }

    MapWatcher watcher;
    if (!launchOnce(watcher, app) || !launchOnce(watcher, bare) || !launchOnce(watcher, text)) {
        std::fprintf(stderr, "a warm-up launch mapped no window\n");
        return 1;
    }
    std::vector<double> appTimes;
    std::vector<double> bareTimes;
    std::vector<double> textTimes;
    for (int i = 0; i < runs; ++i) {
        const std::optional<double> a = launchOnce(watcher, app);
        const std::optional<double> b = launchOnce(watcher, bare);
        const std::optional<double> t = launchOnce(watcher, text);
        if (!a || !b || !t) {
            std::fprintf(stderr, "a launch mapped no window within 30 s\n");
            return 1;
        }
        appTimes.push_back(*a);
        bareTimes.push_back(*b);
        textTimes.push_back(*t);
    }
    printRow("lumora-music", appTimes);
    printRow("bare Qt window", bareTimes);
    std::printf("%-20s %7.2f\n", "ratio", median(appTimes) / median(bareTimes));
    printRow("text window", textTimes);
    std::printf("%-20s %7.2f\n", "ratio to it", median(appTimes) / median(textTimes));
    return 0;
}
