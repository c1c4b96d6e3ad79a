#include "platform/Memory.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plat {

void keepLargeBlocksForReuse()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // Below glibc's own ceiling for the threshold it adapts by itself (32 MB on 64-bit
        // systems), so blocks of that size come from the heap; twice that may stay free at its
        // top, the page buffers and what a page's drawing left around them.
        constexpr int largest = 32 * 1024 * 1024;
        mallopt(M_MMAP_THRESHOLD, largest);
        mallopt(M_TRIM_THRESHOLD, 2 * largest);
    });
#endif
}

} // namespace plat
