#include "platform/LeakCheck.h"

#if defined(__SANITIZE_ADDRESS__)
#include <algorithm>
#include <cstdlib>
#include <string>

#include <dlfcn.h>

// Read by the leak checker at exit; it lives here so that the program and the tests set aside
// the same things. The software OpenGL driver keeps some allocations for the life of the
// process; with the driver kept loaded (below) the report can name its frames. The web engine's
// browser core and the font configuration it loads keep theirs when the process ends (allocated
// inside those libraries; the program's own objects are allocated by its own frames and stay
// checked).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libGLX_mesa.so\n"
           "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n"
           // Qt Multimedia keeps its media backend for the life of the process: GStreamer's and
           // Qt's own clients of the sound server still hold their PulseAudio operations at
           // exit, and GLib the blocks it allocates when it is loaded.
           "leak:libpulse.so\n"
           "leak:libglib-2.0.so\n";
}
#endif

namespace lumora {

void prepareLeakCheck()
{
#if defined(__SANITIZE_ADDRESS__)
    // Mesa unloads its software driver while the process exits, before the leak check runs; the
    // driver's globals still point at its shader caches, and once they are unmapped those blocks
    // look leaked in every process that drew. Keeping the driver loaded keeps them reachable.
    std::string folders;
    if (const char* given = std::getenv("LIBGL_DRIVERS_PATH")) {
        folders = std::string(given) + ':';
    }
    folders += "/usr/lib/x86_64-linux-gnu/dri:/usr/lib/aarch64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && dlopen((folder + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE) != nullptr) {
            return;
        }
        start = end + 1;
    }
#endif
}

} // namespace lumora
