#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "launcher/platform/disk.hpp"

namespace quell::platform {

void start_writeback(int fd, std::uint64_t offset, std::uint64_t length) {
  (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                          SYNC_FILE_RANGE_WRITE);
}

// One call writes out the whole file system that holds the folder, which on
// a folder of thousands of files is far quicker than one fsync per file.
std::expected<void, std::string> flush_tree(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  const bool flushed = ::syncfs(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!flushed) return std::unexpected(std::string(std::strerror(error)));
  return {};
}

}  // namespace quell::platform
