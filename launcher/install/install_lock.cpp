/*
 * Opens the install folder and tries once for an exclusive flock on that descriptor, which the
 * returned InstallLock then owns.
 */
#include "launcher/install/install_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace quell {

namespace {

// Call it right after the failing call, while errno is still that call's.
std::string cannot_lock(const std::filesystem::path& install_root) {
  return fmt::format("Can't lock the install folder {} against other launchers: {}",
                     install_root.string(), std::strerror(errno));
}

}  // namespace

std::expected<InstallLock, std::string> lock_install_root(const std::filesystem::path& install_root) {
  UniqueFd folder(::open(install_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return std::unexpected(cannot_lock(install_root));
  int locked;
  // Only an interrupting signal is retried; a lock held elsewhere is reported at once.
  do {
    locked = ::flock(folder.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK)
    return std::unexpected(fmt::format(
        "Another Quellmoor launcher is changing the game in {} right now; try again when it has "
        "finished.",
        install_root.string()));
  if (locked != 0) return std::unexpected(cannot_lock(install_root));
  // Moving the descriptor keeps it open, and the lock with it.
  return InstallLock(std::move(folder));
}

}  // namespace quell
