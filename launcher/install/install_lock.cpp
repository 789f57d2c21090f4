#include "launcher/install/install_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include <fmt/format.h>

namespace quell {

std::expected<InstallLock, std::string> lock_install_root(const std::filesystem::path& install_root) {
  UniqueFd folder(::open(install_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return InstallLock(UniqueFd());
  int locked;
  do {
    locked = ::flock(folder.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK)
    return std::unexpected(fmt::format(
        "Another Quellmoor launcher is changing the game in {} right now; try again when it has "
        "finished.",
        install_root.string()));
  return InstallLock(std::move(folder));
}

}  // namespace quell
