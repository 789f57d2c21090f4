#include "launcher/platform/threads.hpp"

#include <sys/resource.h>
#include <unistd.h>

namespace quell::platform {

void lower_this_thread_priority() {
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

}  // namespace quell::platform
