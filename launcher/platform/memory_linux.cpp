#include "launcher/platform/memory.hpp"

#include <malloc.h>

#include "launcher/platform/libc_allocator.hpp"

namespace quell::platform {
namespace {

// Blocks from this size on are mappings of their own, unmapped when freed.
// Left to itself the C library raises this bound to the largest block freed
// so far (up to 32 MiB), after which a decoded picture stays in its
// worker's area. The window's drawing memory, about 3 MB freed and taken
// again every frame, stays below it. The price: each decode takes its
// pages from the system afresh, which on a virtual machine where that is
// slow made a 1920 x 1920 decode 180 ms instead of 31 (a bound of 16 MiB
// kept them, but left 100 to 200 MiB more in the areas).
constexpr int LARGE_BLOCK = 4 << 20;
// Free memory an area keeps at its end before it is handed back (fixed, as
// the bound above is: the C library would let it grow to twice that).
constexpr int KEPT_AT_END = 8 << 20;

}  // namespace

void limit_allocator_caches() {
#if defined(__GLIBC__) && QUELL_LIBC_ALLOCATOR
  mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK);
  mallopt(M_TRIM_THRESHOLD, KEPT_AT_END);
#endif
}

}  // namespace quell::platform
