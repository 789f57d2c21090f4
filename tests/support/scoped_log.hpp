// A launcher log of the test's own: HOME points into `home` and
// "launcher.log" is opened there, for as long as the object lives.
// Header only: the log functions come from the launcher's library.
#pragma once

#include <filesystem>

#include "launcher/paths.hpp"
#include "tests/support/temp_dir.hpp"

namespace quell::test {

class ScopedLog {
 public:
  explicit ScopedLog(const std::filesystem::path& home) : home_("HOME", home.c_str()) {
    open_log();
  }
  ~ScopedLog() { close_log(); }
  ScopedLog(const ScopedLog&) = delete;
  ScopedLog& operator=(const ScopedLog&) = delete;

  std::string text() const { return read_file(log_dir() / "launcher.log"); }

 private:
  ScopedEnv home_;
};

}  // namespace quell::test
