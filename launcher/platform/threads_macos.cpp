/*
 * Both settings go through pthread calls that take no thread argument, so they can act only on the
 * calling thread.
 */
#include "launcher/platform/threads.hpp"

#include <pthread.h>
#include <pthread/qos.h>

#include <string>

namespace quell::platform {

void name_this_thread(std::string_view name) {
  const std::string shown(name.substr(0, 15));  // as on Linux
  (void)::pthread_setname_np(shown.c_str());
}

void lower_this_thread_priority() {
  (void)pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
}

}  // namespace quell::platform
