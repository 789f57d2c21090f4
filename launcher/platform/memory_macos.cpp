#include "launcher/platform/memory.hpp"

namespace quell::platform {

// The system allocator serves large blocks from mappings of their own, and
// gives back what it keeps of freed memory when the system runs short.
void limit_allocator_caches() {}

// The system's allocator has no setting read at start that would change
// the pages it takes.
void use_huge_pages_for_large_blocks(char**) {}

}  // namespace quell::platform
