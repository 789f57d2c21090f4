// One launcher at a time changes the version folders of an install root
// ("game", "game.staging", "game.prev", "game.rollback").
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "launcher/file_io.hpp"

namespace quell {

// Held while it lives; the system releases it when the process ends in any
// way, so a killed launcher never leaves it behind.
class InstallLock {
 public:
  explicit InstallLock(UniqueFd folder) : folder_(std::move(folder)) {}

 private:
  UniqueFd folder_;
};

// Takes the lock of `install_root` (an exclusive lock on the folder itself)
// without waiting. Fails with a message for the user when another launcher
// holds it, and also when the folder cannot be opened or locked: nothing
// goes on unlocked. The folder must exist.
std::expected<InstallLock, std::string> lock_install_root(
    const std::filesystem::path& install_root);

}  // namespace quell
