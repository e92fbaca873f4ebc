#pragma once

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace lumora {

// Data handed from one thread to another through Qt (a pool task and the semaphore it
// releases) is ordered by synchronisation inside Qt, which a ThreadSanitizer build cannot see
// into: Qt is not built with it. The handing thread calls handOver(token) once the data is
// written and before Qt passes it on; the receiving thread calls takeOver(token) before it
// reads. Any address both sides know serves as the token. Other builds do nothing.
inline void handOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void takeOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

} // namespace lumora
