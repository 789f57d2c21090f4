#include "launcher/platform/memory.hpp"

#include <malloc/malloc.h>

namespace quell::platform {

void give_back_free_memory() {
  malloc_zone_pressure_relief(nullptr, 0);  // every zone, all it can
}

}  // namespace quell::platform
