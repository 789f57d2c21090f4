#include "launcher/platform/desktop.hpp"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace quell::platform {

const char* open_command() {
  return "open";
}

void strip_quarantine(const std::filesystem::path& path) {
  std::string target = path.string();
  char* argv[] = {const_cast<char*>("xattr"), const_cast<char*>("-dr"),
                  const_cast<char*>("com.apple.quarantine"), target.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xattr", nullptr, nullptr, argv, environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
  }
}

const char* device_name() {
  return "macOS";
}

}  // namespace quell::platform
