// Under AddressSanitizer: the software OpenGL driver keeps some allocations for the life of the
// process and is unloaded at exit, which leaves its frames unnamed in the leak report. Keeping
// it loaded lets the report name it, and its own allocations are then set aside.

#if defined(__SANITIZE_ADDRESS__)

#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libGLX_mesa.so\n";
}

namespace {

const bool driverPinned = [] {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"}) {
        if (dlopen(path, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE)) {
            return true;
        }
    }
    return false;
}();

} // namespace

#endif
