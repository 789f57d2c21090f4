#include "launcher/platform/desktop.hpp"

#include "launcher/process.hpp"

namespace quell::platform {

const char* open_command() {
  return "open";
}

void strip_quarantine(const std::filesystem::path& path) {
  // Output goes to the null device; the status and a failure to start are
  // ignored.
  (void)run_quietly({"xattr", {"-dr", "com.apple.quarantine", path.string()}, {}, {}});
}

const char* device_name() {
  return "macOS";
}

}  // namespace quell::platform
