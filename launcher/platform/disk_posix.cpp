/*
 * Turns statvfs and fsync results into a byte count or the errno text, with folder flushes going
 * through flush_path.
 */
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "launcher/platform/disk.hpp"

namespace quell::platform {

std::expected<std::uint64_t, std::string> free_space(const std::filesystem::path& path) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return std::unexpected(std::string(std::strerror(errno)));
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4096000. Both are widened
  // first so the product is 64-bit.
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

std::expected<void, std::string> flush_folder(const std::filesystem::path& folder) {
  return flush_path(folder, O_RDONLY | O_DIRECTORY);
}

std::expected<void, std::string> flush_path(const std::filesystem::path& path, int open_flags) {
  const int fd = ::open(path.c_str(), open_flags | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  const bool flushed = ::fsync(fd) == 0;
  // Kept before close, which may set errno itself and so change the reported text.
  const int error = errno;
  ::close(fd);
  if (!flushed) return std::unexpected(std::string(std::strerror(error)));
  return {};
}

}  // namespace quell::platform
