#include "launcher/platform/threads.hpp"

#include <pthread.h>
#include <pthread/qos.h>

namespace quell::platform {

void lower_this_thread_priority() {
  (void)pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
}

}  // namespace quell::platform
