#pragma once
// How the process's heap treats large blocks.

namespace plat {

// Keeps freed blocks of up to 32 MB in the heap for reuse instead of handing each back to the
// system at once. Qt's PDF output compresses every page through two 16 MB blocks: returned after
// each page, they came back as fresh memory that the system must clear and map again, about a
// third of a report's time on a machine whose fresh memory is slow. Once for the process; a
// no-op without glibc's allocator.
void keepLargeBlocksForReuse();

} // namespace plat
