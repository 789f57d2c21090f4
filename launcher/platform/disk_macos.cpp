#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "launcher/platform/disk.hpp"

namespace quell::platform {

namespace fs = std::filesystem;

namespace {

std::expected<void, std::string> flush_one(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  const bool flushed = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!flushed) return std::unexpected(std::string(std::strerror(error)));
  return {};
}

}  // namespace

// No asynchronous start of writing out here: the flush does all of it.
void start_writeback(int, std::uint64_t, std::uint64_t) {}

// macOS has no syncfs: every file and folder below is flushed by itself.
// Links are not followed; a link's own entry is flushed with its folder.
std::expected<void, std::string> flush_tree(const fs::path& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto type = it->symlink_status(ec).type();
    if (ec) break;
    if (type == fs::file_type::regular) {
      if (auto done = flush_one(it->path(), O_RDONLY | O_NOFOLLOW); !done) return done;
    } else if (type == fs::file_type::directory) {
      if (auto done = flush_one(it->path(), O_RDONLY | O_DIRECTORY); !done) return done;
    }
  }
  if (ec) return std::unexpected(ec.message());
  return flush_one(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace quell::platform
