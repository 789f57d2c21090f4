#include <fcntl.h>
#include <unistd.h>

#include "launcher/platform/disk.hpp"

namespace quell::platform {

namespace fs = std::filesystem;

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
      if (auto done = flush_path(it->path(), O_RDONLY | O_NOFOLLOW); !done) return done;
    } else if (type == fs::file_type::directory) {
      if (auto done = flush_path(it->path(), O_RDONLY | O_DIRECTORY); !done) return done;
    }
  }
  if (ec) return std::unexpected(ec.message());
  return flush_path(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace quell::platform
