#include "launcher/platform/memory.hpp"

namespace quell::platform {

// The system allocator serves large blocks from mappings of their own, and
// gives back what it keeps of freed memory when the system runs short.
void limit_allocator_caches() {}

}  // namespace quell::platform
