/*
 * Both settings apply to the calling thread, and their results are dropped.
 */
#include "launcher/platform/threads.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

namespace quell::platform {

void name_this_thread(std::string_view name) {
  const std::string shown(name.substr(0, 15));  // the system's limit
  (void)::pthread_setname_np(::pthread_self(), shown.c_str());
}

// Given a thread id, Linux changes the niceness of that thread alone.
void lower_this_thread_priority() {
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

}  // namespace quell::platform
