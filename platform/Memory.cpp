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
        // The ceiling of the threshold glibc adapts by itself on 64-bit systems: blocks up to it
        // come from the heap, and twice that may stay free at its top, as glibc's own rule has
        // it, room for the page buffers and what a page's drawing left around them.
        constexpr int largest = 32 * 1024 * 1024;
        mallopt(M_MMAP_THRESHOLD, largest);
        mallopt(M_TRIM_THRESHOLD, 2 * largest);
    });
#endif
}

} // namespace plat
