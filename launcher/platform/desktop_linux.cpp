/*
 * Answers with fixed Linux values; removing quarantine does nothing and ignores its path.
 */
#include "launcher/platform/desktop.hpp"

namespace quell::platform {

const char* open_command() {
  return "xdg-open";
}

void strip_quarantine(const std::filesystem::path&) {}

const char* device_name() {
  return "Linux";
}

}  // namespace quell::platform
