#include "launcher/platform/memory.hpp"

#include <malloc.h>

namespace quell::platform {

void give_back_free_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace quell::platform
